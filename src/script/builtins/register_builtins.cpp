// The built-in library's table of natives.
#include "script/builtins/register_builtins.h"

#include "script/bridge/registry.h"
#include "script/builtins/component.h"
#include "script/builtins/core_builtins.h"
#include "script/builtins/date_time.h"
#include "script/builtins/pascal_support.h"
#include "script/builtins/point_rect.h"
#include "script/builtins/streams.h"
#include "script/builtins/string_list.h"

namespace kx::script {
namespace {

using namespace builtins;

// Declares the named types that later declarations refer to: TDateTime in the date functions,
// TNotifyEvent and TDuplicates in TStringList, TComponentState in TComponent.
void registerTypes(Registry& reg) {
    reg.type("TDATETIME", "Double;");
    reg.type("TNOTIFYEVENT", "procedure(Sender: TObject) of object;");
    // Pascal numbers the items from 0 in the order written, so dupIgnore is 0, dupAccept 1 and
    // dupError 2; reordering them changes the values behind the names.
    reg.type("TDUPLICATES", "(dupIgnore, dupAccept, dupError);");
    // Here too the order fixes the numbers, from csLoading as 0 to csDesignInstance as 10, and
    // TComponentState is a set over these items. A new item in the middle would shift the ones
    // after it.
    reg.type("TCOMPONENTSTATEITEM",
             "(csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, "
             "csFreeNotification, csInline, csDesignInstance);");
    reg.type("TCOMPONENTSTATE", "set of TComponentStateItem;");
    // The declared fields must follow the C++ struct in order and width. Integer matches
    // std::int32_t, so a TPoint takes 8 bytes and a TRect 16.
    reg.record<TPoint>("TPOINT", "record X, Y: Integer; end;");
    reg.record<TRect>("TRECT", "record Left, Top, Right, Bottom: Integer; end;");
}

// Registers the object hierarchy base first: TObject, then TPersistent, then TComponent. The
// second template argument of cls names the parent, and the string and stream classes registered
// later build on these.
void registerObjectClasses(Registry& reg) {
    // Pascal code may call Free on a nil reference, so it goes through nullSafeMethod where other
    // methods use method or virtualMethod.
    reg.cls<TObject>("TOBJECT")
        .constructor<>("CREATE", "constructor Create;")
        .nullSafeMethod("FREE", &TObject::Free, "procedure Free;");
    reg.cls<TPersistent, TObject>("TPERSISTENT")
        .constructor<>("CREATE", "constructor Create;")
        .virtualMethod("ASSIGN", &TPersistent::Assign, "procedure Assign(Source: TPersistent);");
    // The constructor takes the owning component as its argument. Properties with nullptr in place
    // of a setter are read-only, and their declarations say "read" without "write"; the two must
    // be kept in step.
    reg.cls<TComponent, TPersistent>("TCOMPONENT")
        .virtualConstructor<TComponent*>("CREATE", "constructor Create(AOwner: TComponent);")
        .method("FINDCOMPONENT", &TComponent::FindComponent,
                "function FindComponent(AName: string): TComponent;")
        .method("DESTROYCOMPONENTS", &TComponent::DestroyComponents, "procedure DestroyComponents;")
        .property("OWNER", &TComponent::GetOwner, nullptr, "property Owner: TComponent read;")
        .property("COMPONENTS", &TComponent::GetComponent, nullptr,
                  "property Components[Index: Integer]: TComponent read;")
        .property("COMPONENTCOUNT", &TComponent::GetComponentCount, nullptr,
                  "property ComponentCount: Integer read;")
        .property("COMPONENTINDEX", &TComponent::GetComponentIndex, &TComponent::SetComponentIndex,
                  "property ComponentIndex: Integer read write;")
        .property("COMPONENTSTATE", &TComponent::GetComponentState, nullptr,
                  "property ComponentState: TComponentState read;")
        .property("DESIGNINFO", &TComponent::GetDesignInfo, &TComponent::SetDesignInfo,
                  "property DesignInfo: Integer read write;")
        .property("NAME", &TComponent::GetName, &TComponent::SetName, "property Name: string read write;");
}

// The file access setting decides only whether the two file methods exist; the rest of both
// classes is registered either way.
void registerStringClasses(Registry& reg, FileAccess fileAccess) {
    // The class builder is kept in a variable so that the file methods can be added to the same
    // class further down. TStrings gets no constructor here; scripts create a TStringList, which
    // has one.
    auto strings = reg.cls<TStrings, TPersistent>("TSTRINGS");
    strings.virtualMethod("ADD", &TStrings::Add, "function Add(S: string): Integer;")
        .method("APPEND", &TStrings::Append, "procedure Append(S: string);")
        .virtualMethod("ADDSTRINGS", &TStrings::AddStrings, "procedure AddStrings(Strings: TStrings);")
        .virtualMethod("INDEXOF", &TStrings::IndexOf, "function IndexOf(S: string): Integer;")
        .virtualMethod("CLEAR", &TStrings::Clear, "procedure Clear;")
        .virtualMethod("DELETE", &TStrings::Delete, "procedure Delete(Index: Integer);")
        .virtualMethod("INSERT", &TStrings::Insert, "procedure Insert(Index: Integer; S: string);")
        .property("COUNT", &TStrings::GetCount, nullptr, "property Count: Integer read;")
        .property("TEXT", &TStrings::GetText, &TStrings::SetText, "property Text: string read write;")
        .property("COMMATEXT", &TStrings::GetCommaText, &TStrings::SetCommaText,
                  "property CommaText: string read write;")
        .property("STRINGS", &TStrings::Get, &TStrings::Put,
                  "property Strings[Index: Integer]: string read write;")
        .property("OBJECTS", &TStrings::GetObject, &TStrings::PutObject,
                  "property Objects[Index: Integer]: TObject read write;");
    // Without file access these names are not registered at all. Since they belong to TStrings,
    // the condition covers TStringList as well, which does not register them again.
    if (fileAccess == FileAccess::Allowed) {
        strings
            .virtualMethod("LOADFROMFILE", &TStrings::LoadFromFile,
                           "procedure LoadFromFile(FileName: string);")
            .virtualMethod("SAVETOFILE", &TStrings::SaveToFile, "procedure SaveToFile(FileName: string);");
    }
    // Adds what TStrings lacks: sorting, searching, the handling of duplicates and the change
    // events. The two events use eventProperty because their type, TNotifyEvent, is a method of an
    // object and not a plain value.
    reg.cls<TStringList, TStrings>("TSTRINGLIST")
        .constructor<>("CREATE", "constructor Create;")
        .virtualMethod("FIND", &TStringList::Find, "function Find(S: string; var Index: Integer): Boolean;")
        .virtualMethod("SORT", &TStringList::Sort, "procedure Sort;")
        .property("DUPLICATES", &TStringList::GetDuplicates, &TStringList::SetDuplicates,
                  "property Duplicates: TDuplicates read write;")
        .property("SORTED", &TStringList::GetSorted, &TStringList::SetSorted,
                  "property Sorted: Boolean read write;")
        .eventProperty("ONCHANGE", &TStringList::GetOnChange, &TStringList::SetOnChange,
                       "property OnChange: TNotifyEvent read write;")
        .eventProperty("ONCHANGING", &TStringList::GetOnChanging, &TStringList::SetOnChanging,
                       "property OnChanging: TNotifyEvent read write;");
}

// Registers the streams from base to derived. Script buffers are strings: reading takes the buffer
// as a var parameter because it fills it, and writing takes it as const.
void registerStreamClasses(Registry& reg) {
    reg.cls<TStream, TObject>("TSTREAM")
        .virtualMethod("READ", &TStream::Read, "function Read(var Buffer: string; Count: Integer): Integer;")
        .virtualMethod("WRITE", &TStream::Write,
                       "function Write(const Buffer: string; Count: Integer): Integer;")
        .virtualMethod("SEEK", &TStream::Seek, "function Seek(Offset: Int64; Origin: Word): Int64;")
        .method("READBUFFER", &TStream::ReadBuffer,
                "procedure ReadBuffer(var Buffer: string; Count: Integer);")
        .method("WRITEBUFFER", &TStream::WriteBuffer,
                "procedure WriteBuffer(const Buffer: string; Count: Integer);")
        .method("COPYFROM", &TStream::CopyFrom, "function CopyFrom(Source: TStream; Count: Int64): Int64;")
        .property("POSITION", &TStream::GetPosition, &TStream::SetPosition,
                  "property Position: Int64 read write;")
        .property("SIZE", &TStream::GetSize, &TStream::SetSize, "property Size: Int64 read write;");
    // This class starts from an existing handle number, whereas TFileStream below takes a file
    // name and a mode. TStream itself gets no constructor here.
    reg.cls<THandleStream, TStream>("THANDLESTREAM")
        .constructor<std::int32_t>("CREATE", "constructor Create(AHandle: Integer);")
        .property("HANDLE", &THandleStream::GetHandle, nullptr, "property Handle: Integer read;");
    reg.cls<TFileStream, THandleStream>("TFILESTREAM")
        .constructor<std::string, std::uint16_t>("CREATE",
                                                 "constructor Create(FileName: string; Mode: Word);");
}

// The Pascal text must agree with the C++ signature beside it: Word stands for std::uint16_t,
// TDateTime for double, and a var parameter for a reference.
void registerDates(Registry& reg) {
    // The encode functions raise EScriptError on bad input, while the Try forms below report it
    // through their Boolean result and leave the var parameter alone.
    reg.function("ENCODEDATE", encodeDate, "function EncodeDate(Year, Month, Day: Word): TDateTime;");
    reg.function("ENCODETIME", encodeTime, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;");
    reg.function("TRYENCODEDATE", tryEncodeDate,
                 "function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;");
    reg.function("TRYENCODETIME", tryEncodeTime,
                 "function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;");
    // A lambda spreads the returned struct over the var parameters. An out-of-range date is not an
    // error here: year, month and day all become 0.
    reg.function(
        "DECODEDATE",
        [](double date, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
            const DateParts parts = decodeDate(date);
            year = parts.year;
            month = parts.month;
            day = parts.day;
        },
        "procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);");
    // Spreads the time in the same way; a NaN or an infinity sets all four values to 0.
    reg.function(
        "DECODETIME",
        [](double date, std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
           std::uint16_t& ms) {
            const TimeParts parts = decodeTime(date);
            hour = parts.hour;
            minute = parts.minute;
            second = parts.second;
            ms = parts.millisecond;
        },
        "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);");
    reg.function("DAYOFWEEK", dayOfWeek, "function DayOfWeek(const DateTime: TDateTime): Integer;");
    // DATE, TIME and NOW read the local clock at each call, so separate calls to Date and Time can
    // fall on different sides of midnight; one call to Now cannot.
    reg.function("DATE", currentDate, "function Date: TDateTime;");
    reg.function("TIME", currentTime, "function Time: TDateTime;");
    reg.function("NOW", now, "function Now: TDateTime;");
    reg.function("DATETIMETOUNIX", dateTimeToUnix, "function DateTimeToUnix(D: TDateTime): Int64;");
    reg.function("UNIXTODATETIME", unixToDateTime, "function UnixToDateTime(U: Int64): TDateTime;");
    reg.function("DATETOSTR", dateToStr, "function DateToStr(D: TDateTime): string;");
    // The lambda takes a std::string and passes it on as the std::string_view that formatDateTime
    // expects. The view is used only during the call, while the string is still alive, and the
    // result is a new string.
    reg.function(
        "FORMATDATETIME", [](const std::string& format, double date) { return formatDateTime(format, date); },
        "function FormatDateTime(const Fmt: string; D: TDateTime): string;");
    // Wrapped for the same reason; text that is not a valid date raises EScriptError from
    // strToDate.
    reg.function(
        "STRTODATE", [](const std::string& text) { return strToDate(text); },
        "function StrToDate(const S: string): TDateTime;");
}

// Both functions store the numbers as given. Rect does not put its corners in order, so a right
// edge smaller than the left one stays that way.
void registerPoints(Registry& reg) {
    reg.function(
        "POINT",
        [](std::int32_t x, std::int32_t y) {
            return TPoint{x, y};
        },
        "function Point(X, Y: Integer): TPoint;");
    reg.function(
        "RECT",
        [](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
            return TRect{left, top, right, bottom};
        },
        "function Rect(ALeft, ATop, ARight, ABottom: Integer): TRect;");
}

}  // namespace

// Fills the registry in order of dependence: the core procedures, the named types, the object
// classes, then the string and stream classes derived from those. File access must be chosen here,
// because it decides which names get registered.
void registerBuiltins(Registry& registry, FileAccess fileAccess) {
    registerCoreBuiltins(registry);
    registerTypes(registry);
    registerObjectClasses(registry);
    registerStringClasses(registry, fileAccess);
    // The stream classes are left out as a whole when file access is not allowed, since they open
    // files or work on raw handles. A new native that reaches files belongs behind the same
    // condition.
    if (fileAccess == FileAccess::Allowed) registerStreamClasses(registry);
    registerDates(registry);
    registerPoints(registry);
    registerPascalSupport(registry);
}

}  // namespace kx::script
