#pragma once

#include "api/json/json.h"

#include <QString>
#include <optional>

struct PersonalDetails {
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> country;
    std::optional<QString> phone;
    std::optional<QString> mobile;
    std::optional<double> heightCm;
    std::optional<double> weightKg;
    std::optional<QString> sex;
    std::optional<QString> lenses;
    std::optional<QString> finSize;
    std::optional<QString> remarks;

    static PersonalDetails fromJson(const Json &json);
};

struct MedicalDetails {
    std::optional<QString> bloodType;
    std::optional<QString> rhesus;
    std::optional<QString> allergies;
    std::optional<QString> medication;

    static MedicalDetails fromJson(const Json &json);
};

struct EmergencyItem {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;

    static EmergencyItem fromJson(const Json &json);
};

struct InsuranceItem {
    QString id;
    std::optional<QString> company;
    std::optional<QString> number; // the policy number

    static InsuranceItem fromJson(const Json &json);
};

// The diver's membership as a dive professional. One the diver adds carries the id
// "new" until the list is sent.
struct ProfessionalCredential {
    QString id;                                  // empty when the service gave none
    QString role = QStringLiteral("divemaster"); // or "instructor"
    QString agency;
    QString memberId;

    static ProfessionalCredential fromJson(const Json &json);
};
