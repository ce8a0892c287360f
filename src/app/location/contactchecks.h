#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Checks and links for the contact fields of the forms (e-mail, phone, website). Every check
// trims first and accepts an empty field.

// A "mailto" link when the text is an e-mail address.
std::optional<QUrl> emailUriFrom(const QString &text);
// The trimmed address, when it is one; nothing when it is empty or not an address.
std::optional<QString> optionalEmailValue(const QString &text);
// A web link ("https://" put in front of an address without a scheme); only http and https
// with a host pass.
std::optional<QUrl> httpUrlFrom(const QString &text);

// The message of a field that fails its check, in the bound language; nothing when it passes.
std::optional<QString> optionalEmailError(const QString &text);
std::optional<QString> optionalPhoneError(const QString &text);
std::optional<QString> optionalWebsiteError(const QString &text);

struct ContactFields {
    QString phone;
    QString email;
    QString phoneWork;
    QString website;
};
// The first failing field's message, checked as e-mail, phone, work phone, website.
std::optional<QString> firstOptionalContactError(const ContactFields &fields);

enum class ContactKeyboard { Email, Phone, Url, Text };
// The keyboard that suits a contact field by its label (Dutch labels included).
ContactKeyboard keyboardForContactLabel(const QString &label);
