// Dates and times of the built-in library.
#include "script/builtins/date_time.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "script/errors.h"
#include "script/values.h"

namespace kx::script::builtins {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kDaysFrom1970To1899 = -25569;  // day number of 1899-12-30 from 1970-01-01
// The bound is exclusive: 2958465.99, late on 31 December 9999, still passes inRange, while
// 2958466 does not.
constexpr double kMaxDate = 2958466.0;                // 1 January 10000
constexpr double kMinDate = -693594.0;                // 1 January 0001

// Sunday comes first because formatDateTime indexes both day tables with dayOfWeek's result minus
// one.
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Century years are leap years only when divisible by 400: 1900 has 365 days, 2000 has 366.
bool isLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 to 12, since it indexes the table directly; tryEncodeDate tests the month
// before it calls this.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, so that years start in March and
    // a leap day is the last day of its year.
    y -= m <= 2;
    // Years are grouped in blocks of 400, after which the calendar repeats. Subtracting 399 first
    // makes the division round down for negative years, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March-based year comes from a formula that reproduces the month lengths:
    // March starts at 0, April at (153 + 2) / 5 = 31 and May at (306 + 2) / 5 = 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block has 146097 days, and 719468 is the distance from 1 March of year 0 to 1970-01-01.
    // For 1970-01-01 itself, era is 4, yoe 369 and doy 306, so doe is 135080 and the result 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses daysFromCivil step by step: block, year in the block, day in the March-based year, then
// month and day. The year is narrowed to 16 bits, so callers must limit the range first, as
// decodeDate does.
DateParts civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days passed so far are taken out before dividing by 365; otherwise the last days of
    // a long block would spill into the following year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Here 0 stands for March and 11 for February. Day 306 gives 1532 / 153 = 10, which is
    // January, and the return statement then adds one to the year.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return DateParts{static_cast<std::uint16_t>(y + (m <= 2)), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d)};
}

// Callers test this before they cast to an integer, because converting a NaN or an infinity to
// std::int64_t is undefined.
bool inRange(double date) {
    return std::isfinite(date) && date > kMinDate - 1 && date < kMaxDate;
}

// Only the last two digits of a non-negative value are kept: 7 gives "07" and 123 gives "23".
std::string twoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

// The year is padded to four digits, so year 33 starts with "0033"; a date that decodeDate rejects
// comes out as "0000-00-00".
std::string shortDate(double date) {
    const DateParts d = decodeDate(date);
    std::string year = std::to_string(d.year);
    return std::string(year.size() < 4 ? 4 - year.size() : 0, '0') + year + "-" + twoDigits(d.month) + "-" +
           twoDigits(d.day);
}

std::string longTime(double date) {
    const TimeParts t = decodeTime(date);
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// Only the text is folded to lower case, so the prefix must be given in lower case. The position
// must not exceed the text's length, or the unsigned subtraction wraps round.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    }
    return true;
}

// Date and time come from one clock reading, so now() cannot combine the day before midnight with
// a time after it.
double localNow(bool date, bool time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    double result = 0;
    if (date) {
        // tm_year counts from 1900 and tm_mon from 0, hence the two adjustments.
        result =
            static_cast<double>(daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                              static_cast<unsigned>(local.tm_mday)) -
                                kDaysFrom1970To1899);
    }
    if (time) {
        // Nanoseconds are cut down to whole milliseconds, not rounded. 06:00 gives 21600000 ms,
        // which divided by kMsPerDay is 0.25.
        const std::int64_t ms =
            (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
        result += static_cast<double>(ms) / kMsPerDay;
    }
    return result;
}

}  // namespace

// On failure the output stays untouched. The month test must stand before daysInMonth, which would
// otherwise read outside its table. 1970-01-01 gives 0 + 25569 = 25569.
bool tryEncodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day, double& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    date = static_cast<double>(daysFromCivil(year, month, day) - kDaysFrom1970To1899);
    return true;
}

// The output changes only on success. The largest accepted time, 23:59:59.999, is 86399999 ms, so
// the int arithmetic cannot overflow and the result stays below 1.
bool tryEncodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t millisecond,
                   double& time) {
    if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) return false;
    time = static_cast<double>((hour * 3600 + minute * 60 + second) * 1000 + millisecond) / kMsPerDay;
    return true;
}

double encodeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    double date = 0;
    if (!tryEncodeDate(year, month, day, date)) throw EScriptError("Invalid argument to date encode");
    return date;
}

double encodeTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t millisecond) {
    double time = 0;
    if (!tryEncodeTime(hour, minute, second, millisecond, time))
        throw EScriptError("Invalid argument to time encode");
    return time;
}

// Truncation towards zero drops the time on both sides of day 0: -1.25 becomes -1, which is 29
// December 1899, where rounding down would give the 28th.
DateParts decodeDate(double date) {
    if (!inRange(date)) return {};
    return civilFromDays(static_cast<std::int64_t>(std::trunc(date)) + kDaysFrom1970To1899);
}

// Only NaN and infinities are refused here, so a finite value outside the range of decodeDate
// still yields a time.
TimeParts decodeTime(double date) {
    if (!std::isfinite(date)) return {};
    double whole = 0;
    // modf gives the fraction the sign of the date, and fabs removes it so that time runs
    // forwards: -1.25 gives 0.25, or 21600000 ms, which is 06:00.
    std::int64_t ms = std::llround(std::fabs(std::modf(date, &whole)) * kMsPerDay);
    // The excess is cut to 23:59:59.999 and not carried over, because decodeDate truncates the
    // same value to the earlier day.
    if (ms >= kMsPerDay) ms = kMsPerDay - 1;  // rounding never gives hour 24
    return TimeParts{static_cast<std::uint16_t>(ms / 3600000), static_cast<std::uint16_t>(ms / 60000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60), static_cast<std::uint16_t>(ms % 1000)};
}

// A date out of range gives 0, which formatDateTime treats as having no day name.
std::int32_t dayOfWeek(double date) {
    if (!inRange(date)) return 0;
    // 30 December 1899 was a Saturday.
    const auto day = static_cast<std::int64_t>(std::trunc(date));
    // The second modulo keeps negative days in range. Day 0 gives 6 + 1 = 7, Saturday; day -8
    // gives -2, then 5 + 1 = 6, Friday.
    return static_cast<std::int32_t>(((day + 6) % 7 + 7) % 7 + 1);
}

double currentDate() {
    return localNow(true, false);
}
double currentTime() {
    return localNow(false, true);
}
double now() {
    return localNow(true, true);
}

// The value is converted as it stands, with no time zone shift: 25569.5 gives 43200.
std::int64_t dateTimeToUnix(double date) {
    return roundToInt64((static_cast<long double>(date) - kUnixEpochDay) * kSecondsPerDay);
}

double unixToDateTime(std::int64_t seconds) {
    return static_cast<double>(static_cast<long double>(seconds) / kSecondsPerDay + kUnixEpochDay);
}

std::string dateToStr(double date) {
    return shortDate(date);
}

// Spaces may precede each number and follow the last one, but not stand before a dash. Leading
// zeros are optional, so "2024-2-9" is accepted.
double strToDate(std::string_view text) {
    std::size_t i = 0;
    // Reads at most maxDigits digits from the shared position i and returns -1 when there is none.
    // The limit keeps the value small enough for the later casts to 16 bits.
    auto number = [&](std::size_t maxDigits) -> int {
        while (i < text.size() && text[i] == ' ')
            ++i;
        int value = 0;
        std::size_t digits = 0;
        while (i < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[i]))) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        return digits == 0 ? -1 : value;
    };
    const int year = number(4);
    // The increment runs only when the dash is there, and its result is never zero, so the flag is
    // true exactly when a dash was consumed.
    const bool sep1 = i < text.size() && text[i] == '-' && ++i;
    const int month = number(2);
    const bool sep2 = i < text.size() && text[i] == '-' && ++i;
    const int day = number(2);
    while (i < text.size() && text[i] == ' ')
        ++i;
    double date = 0;
    // Missing numbers are ruled out before the casts, which would turn -1 into 65535. Comparing i
    // with the size rejects text left over after the day.
    if (year < 0 || month < 0 || day < 0 || !sep1 || !sep2 || i != text.size() ||
        !tryEncodeDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                       static_cast<std::uint16_t>(day), date)) {
        throw EScriptError("'" + std::string(text) + "' is not a valid date");
    }
    return date;
}

// Decodes the date once, then walks the format token by token; a run of the same letter, in either
// case, is one token whose length picks the form.
std::string formatDateTime(std::string_view format, double date) {
    const DateParts d = decodeDate(date);
    const TimeParts t = decodeTime(date);
    const int weekday = dayOfWeek(date);
    bool twelveHour = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The whole format is scanned beforehand because the marker usually follows the hour,
        // which must already be written in 12-hour form.
        if (startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p") ||
            startsWithNoCase(format, i, "ampm")) {
            twelveHour = true;
        }
    }
    // Hours 0 and 12 both show as 12 on the 12-hour clock, and 13 shows as 1.
    const int hour = twelveHour ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour;
    std::string out;
    bool afterHour = false;  // "m" right after "h" means minutes
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // An unclosed quote takes the rest of the format as literal text. Quoted text leaves
        // afterHour as it was.
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out += format.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // These markers mix different letters, so they must be handled before runs are counted.
        // The first two copy their letters from the format and so keep its case: at 15:00 "am/pm"
        // gives "pm" and "AM/PM" gives "PM".
        if (lower == 'a') {
            const bool pm = t.hour >= 12;
            if (startsWithNoCase(format, i, "am/pm")) {
                const std::string_view source = format.substr(pm ? i + 3 : i, 2);
                out += source;
                i += 5;
            } else if (startsWithNoCase(format, i, "a/p")) {
                out += format[pm ? i + 2 : i];
                i += 3;
            } else if (startsWithNoCase(format, i, "ampm")) {
                out += pm ? "PM" : "AM";
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == lower)
            ++run;
        bool hourToken = false;
        switch (lower) {
            case 'd':
                if (run == 1)
                    out += std::to_string(d.day);
                else if (run == 2)
                    out += twoDigits(d.day);
                else if (run == 3)
                    out += weekday > 0 ? kShortDays[weekday - 1] : "";
                else if (run == 4)
                    out += weekday > 0 ? kLongDays[weekday - 1] : "";
                else if (run == 5)
                    out += shortDate(date);
                else
                    out += (weekday > 0 ? std::string(kLongDays[weekday - 1]) + ", " : "") +
                           (d.month > 0 ? kLongMonths[d.month - 1] : "") + " " + std::to_string(d.day) +
                           ", " + std::to_string(d.year);
                break;
            case 'm':
                // After an hour even "mmm" and longer runs mean minutes, shown with two digits.
                if (afterHour)
                    out += run == 1 ? std::to_string(t.minute) : twoDigits(t.minute);
                else if (run == 1)
                    out += std::to_string(d.month);
                else if (run == 2)
                    out += twoDigits(d.month);
                else if (run == 3)
                    out += d.month > 0 ? kShortMonths[d.month - 1] : "";
                else
                    out += d.month > 0 ? kLongMonths[d.month - 1] : "";
                break;
            case 'y':
                out += run <= 2 ? twoDigits(d.year % 100) : std::to_string(d.year);
                break;
            case 'h':
                out += run == 1 ? std::to_string(hour) : twoDigits(hour);
                hourToken = true;
                break;
            case 'n':
                out += run == 1 ? std::to_string(t.minute) : twoDigits(t.minute);
                break;
            case 's':
                out += run == 1 ? std::to_string(t.second) : twoDigits(t.second);
                break;
            case 'z':
                // Two or more letters give three digits: 7 ms becomes "00" followed by "7".
                out += run == 1 ? std::to_string(t.millisecond)
                                : twoDigits(t.millisecond / 10) + static_cast<char>('0' + t.millisecond % 10);
                break;
            case 't':
                out += run == 1 ? twoDigits(t.hour) + ":" + twoDigits(t.minute) : longTime(date);
                break;
            case 'c':
                out += shortDate(date);
                // Milliseconds do not count here, so half a second past midnight still shows the
                // date alone.
                if (t.hour != 0 || t.minute != 0 || t.second != 0) out += " " + longTime(date);
                break;
            case '/':
                out += std::string(run, '-');
                break;
            default:
                out.append(run, c);
                break;
        }
        // Separators keep the "after an hour" state, so "hh:mm" shows minutes.
        if (std::isalpha(static_cast<unsigned char>(c))) afterHour = hourToken;
        i += run;
    }
    return out;
}

}  // namespace kx::script::builtins
