#pragma once

#include <exception>

// The catalog, or the preview search, did not answer usably. Carries no text: callers word their own.
class CatalogError : public std::exception
{
public:
    enum Code { unavailable };

    explicit CatalogError(Code code)
        : m_code(code)
    {
    }

    Code code() const { return m_code; }
    const char *what() const noexcept override { return "catalog unavailable"; }

private:
    Code m_code;
};
