// Dates and times of the built-in library. A date is a double counting days since 30 December
// 1899; the fraction is the time of day. For dates before that day the integer part counts
// backwards and the fraction still measures the time forwards (-1.25 is 29 December, 06:00).
//
// Formats: the short date format is "yyyy-mm-dd" and the long time format "hh:nn:ss",
// whatever the locale says, so scripts behave the same on every machine. The date separator
// that "/" stands for is "-", the time separator ":".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::script::builtins {

struct DateParts {
    std::uint16_t year = 0, month = 0, day = 0;
};
struct TimeParts {
    std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

constexpr double kUnixEpochDay = 25569.0;  // 1 January 1970
constexpr double kSecondsPerDay = 86400.0;

bool tryEncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day, double& date);
bool tryEncodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t millisecond,
                   double& time);
// Raise EScriptError for an invalid date or time.
double encodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
double encodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t millisecond);
// Out-of-range dates (beyond year 1..9999, NaN) decode to zeros.
DateParts decodeDate(double date);
TimeParts decodeTime(double date);
// 1 Sunday to 7 Saturday.
std::int32_t dayOfWeek(double date);

double currentDate();  // today, local time, at midnight
double currentTime();  // time of day only
double now();

std::int64_t dateTimeToUnix(double date);  // round((date - 25569) * 86400), ties to even
double unixToDateTime(std::int64_t seconds);

std::string dateToStr(double date);
// Parses a date in the short date format; raises EScriptError when invalid.
double strToDate(std::string_view text);
// The customary format letters: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after
// h or hh), yy yyyy, h hh, n nn, s ss, z zzz, t tt c, am/pm and a/p (12-hour clock), "/" and
// ":", and text in single or double quotes. Other characters are copied.
std::string formatDateTime(std::string_view format, double date);

}  // namespace kx::script::builtins
