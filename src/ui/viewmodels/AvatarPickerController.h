#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

class AccountStore;

// One presentation of the avatar picker: saves the chosen preset through the account, with every cell
// disabled while it saves; only a save the backend accepted closes the sheet.
class AvatarPickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit AvatarPickerController(QObject *parent = nullptr);

    AccountStore *account() const;
    void setAccount(AccountStore *account);
    bool saving() const { return m_saving; }

    // Saves the palette entry at `index`; does nothing while a save runs.
    Q_INVOKABLE void choose(int index);

signals:
    void accountChanged();
    void savingChanged();
    // The save was accepted: the sheet closes.
    void saved();

private:
    QCoro::Task<> save(int index);
    void setSaving(bool saving);

    QPointer<AccountStore> m_account;
    bool m_saving = false;
};
