/*
 * Signals that the lyrics service has no usable record; notFound is the only code.
 */
#pragma once

#include <exception>

// No usable lyrics record was found.
class LyricsError : public std::exception
{
public:
    enum Code { notFound };

    explicit LyricsError(Code code)
        : m_code(code)
    {
    }

    Code code() const { return m_code; }
    const char *what() const noexcept override { return "lyrics not found"; }

private:
    Code m_code;
};
