/*
 * Passes position requests to the platform's location service and turns each status other than Ok
 * into an empty result, so callers see one kind of failure.
 */
#include "geolocatorlocationsource.h"

#include "platform/location.h"
#include "platform/platformservices.h"

QCoro::Task<bool> GeolocatorLocationSource::isAvailable() const {
    co_return platform::location().isAvailable();
}

QCoro::Task<std::optional<DeviceLocation>> GeolocatorLocationSource::current() const {
    auto &service = platform::location();
    if (!service.isAvailable()) co_return std::nullopt;
    // No limit of our own: the request ends when the service answers.
    const auto answer = co_await service.currentPosition(0);
    // A refusal and a service failure end alike here.
    if (answer.status != platform::Location::Status::Ok) co_return std::nullopt;
    co_return DeviceLocation{.latitude = answer.latitude, .longitude = answer.longitude};
}
