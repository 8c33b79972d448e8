// TStrings and TStringList.
#include "script/builtins/string_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/file_names.h"
#include "script/builtins/text_functions.h"
#include "script/errors.h"

namespace kx::script::builtins {
namespace {

// Find, Sort and both IndexOf versions compare through this function. Binary search works only
// while the order it assumes is the one Sort produced, so they must keep sharing it.
int compareText(const std::string& a, const std::string& b) {
    return ansiUpperCase(a).compare(ansiUpperCase(b));
}

bool needsQuotes(const std::string& s) {
    if (s.empty()) return true;
    // The cast matters where char is signed: letters above 127 would be negative and count as
    // blanks.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ','; });
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

[[noreturn]] void sortedListError() {
    throw EScriptError("Operation not allowed on sorted list");
}

}  // namespace

// The limit itself is a valid index. Insert passes GetCount() so that it can append; the others
// pass GetCount() - 1, which is -1 for an empty list and rejects every index.
void TStrings::checkIndex(std::int32_t index, std::int32_t limit) const {
    if (index < 0 || index > limit)
        throw EScriptError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStrings::announceChange() {
    // The reference is taken while the list surely exists. After Changing() the members may be
    // gone, so the test uses this local copy, and the exception keeps the caller from touching
    // items_.
    const core::ObjectRef self = ref();
    Changing();
    if (core::liveObject(self) == nullptr) throw EScriptError("The list was freed by its OnChanging handler");
}

// Takes a finished vector, so the old lines stay in place while the OnChanging handler runs and
// remain if it raises. Changes the handler itself makes to the lines are overwritten.
void TStrings::replaceAll(std::vector<Item> items) {
    announceChange();
    items_ = std::move(items);
    Changed();
}

std::int32_t TStrings::Add(const std::string& s) {
    const std::int32_t index = GetCount();
    Insert(index, s);
    return index;
}

void TStrings::AddStrings(TStrings* strings) {
    if (strings == nullptr) return;
    // Add returns where the line landed, which in a sorted list need not be the end. If a
    // duplicate was ignored, that is the existing line, and its attached object is replaced.
    const std::vector<Item> source = strings->items_;  // the source may be this list
    for (const Item& item : source)
        PutObject(Add(item.text), core::liveObject(item.object));
}

std::int32_t TStrings::IndexOf(const std::string& s) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (compareText(items_[i].text, s) == 0) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void TStrings::LoadFromFile(const std::string& fileName) {
    std::ifstream file(core::resolveFileName(fileName), std::ios::binary);
    if (!file) throw EScriptError("Cannot open file \"" + fileName + "\"");
    SetText(std::string(std::istreambuf_iterator<char>(file), {}));
}

void TStrings::SaveToFile(const std::string& fileName) const {
    std::ofstream file(core::resolveFileName(fileName), std::ios::binary | std::ios::trunc);
    const std::string text = GetText();
    if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())))
        throw EScriptError("Cannot create file \"" + fileName + "\"");
}

void TStrings::Clear() {
    // Clearing an empty list runs no change events.
    if (items_.empty()) return;
    replaceAll({});
}

void TStrings::Delete(std::int32_t index) {
    checkIndex(index, GetCount() - 1);
    announceChange();
    // The first check rejects a bad index before any handler runs; this one covers a handler that
    // shortened the list. With three lines, Delete(2) passes the first check, but fails here if
    // the handler removed a line.
    checkIndex(index, GetCount() - 1);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Insert(std::int32_t index, const std::string& s) {
    checkIndex(index, GetCount());
    announceChange();
    checkIndex(index, GetCount());
    items_.insert(items_.begin() + index, Item{s, 0});
    Changed();
}

void TStrings::Assign(TPersistent* source) {
    auto* strings = dynamic_cast<TStrings*>(source);
    // A nil source also gives a null cast, so TPersistent::Assign raises the error for both nil
    // and foreign sources. Assigning a list to itself does nothing and runs no events.
    if (strings == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    if (strings != this) replaceAll(strings->items_);
}

std::string TStrings::GetText() const {
    std::string text;
    for (const Item& item : items_)
        text += item.text + "\r\n";
    return text;
}

// "a\r\nb\n\nc" gives a, b, an empty line and c. A break at the very end adds no extra line, so
// the output of GetText splits back into the same lines. Attached objects are not carried over.
void TStrings::SetText(const std::string& text) {
    std::vector<Item> items;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        items.push_back(Item{text.substr(start, end - start), 0});
        if (end < text.size() && text[end] == '\r') ++end;
        if (end < text.size() && text[end] == '\n') ++end;
        start = end;
    }
    replaceAll(std::move(items));
}

// The items a, b c, say "x" and an empty one give a,"b c","say ""x""","". Quoting the empty item
// keeps a list with one empty line distinct from an empty list.
std::string TStrings::GetCommaText() const {
    std::string text;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text += ',';
        const std::string& s = items_[i].text;
        if (!needsQuotes(s)) {
            text += s;
            continue;
        }
        text += '"';
        for (char c : s)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

// The text a "b c",,d gives a, b c, an empty item and d. Blanks separate items as commas do, but
// only a comma can produce an empty unquoted item. Each pass consumes an item's characters or a
// comma, so the loop ends.
void TStrings::SetCommaText(const std::string& text) {
    std::vector<Item> items;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == '"') {
            // A doubled quote adds one quote to the item, and a single one ends it. If the closing
            // quote is absent, the item takes the rest of the text.
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"')
                    item += text[i];
                else if (i + 1 < text.size() && text[i + 1] == '"')
                    item += text[++i];
                else
                    break;
            }
            if (i < text.size()) ++i;  // the closing quote
        } else {
            while (i < text.size() && text[i] != ',' && !isBlank(text[i]))
                item += text[i++];
        }
        items.push_back(Item{item, 0});
        skipBlanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipBlanks();
            if (i == text.size()) items.push_back(Item{});  // "a," ends with an empty item
        }
    }
    replaceAll(std::move(items));
}

std::string TStrings::Get(std::int32_t index) const {
    checkIndex(index, GetCount() - 1);
    return items_[static_cast<std::size_t>(index)].text;
}

void TStrings::Put(std::int32_t index, const std::string& s) {
    checkIndex(index, GetCount() - 1);
    announceChange();
    checkIndex(index, GetCount() - 1);
    items_[static_cast<std::size_t>(index)].text = s;
    Changed();
}

TObject* TStrings::GetObject(std::int32_t index) const {
    checkIndex(index, GetCount() - 1);
    return core::liveObject(items_[static_cast<std::size_t>(index)].object);
}

// Allowed on sorted lists too, since the attached object plays no part in the order.
void TStrings::PutObject(std::int32_t index, TObject* object) {
    checkIndex(index, GetCount() - 1);
    announceChange();
    checkIndex(index, GetCount() - 1);
    items_[static_cast<std::size_t>(index)].object = core::refOf(object);
    Changed();
}

std::int32_t TStringList::Add(const std::string& s) {
    if (!sorted_) return TStrings::Add(s);
    std::int32_t index = 0;
    // Find sets index in both cases: to the first equal line, or to the place where s belongs.
    // With Accept, a duplicate therefore goes in front of its equals.
    if (Find(s, index)) {
        if (duplicates_ == TDuplicates::Ignore) return index;
        if (duplicates_ == TDuplicates::Error) throw EScriptError("String list does not allow duplicates");
    }
    // Called by its qualified name because this class's own Insert raises an error on a sorted
    // list.
    TStrings::Insert(index, s);
    return index;
}

std::int32_t TStringList::IndexOf(const std::string& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    std::int32_t index = 0;
    return Find(s, index) ? index : -1;
}

void TStringList::Insert(std::int32_t index, const std::string& s) {
    if (sorted_) sortedListError();
    TStrings::Insert(index, s);
}

void TStringList::Put(std::int32_t index, const std::string& s) {
    if (sorted_) sortedListError();
    TStrings::Put(index, s);
}

bool TStringList::Find(const std::string& s, std::int32_t& index) const {
    // Binary search for the first item not below s; on an unsorted list the answer is as good
    // as the order.
    std::int32_t low = 0, high = GetCount();
    // Everything before low is below s, and everything from high on is not. For b in a, b, b, d,
    // high goes 4, 2, 1, then low becomes 1: the first of the equal lines.
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (compareText(items_[static_cast<std::size_t>(mid)].text, s) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    // When s is above every line, low equals the count, so the bound is tested before the line is
    // read.
    return low < GetCount() && compareText(items_[static_cast<std::size_t>(low)].text, s) == 0;
}

void TStringList::Sort() {
    // Sorts a copy, so the OnChanging handler still sees the old order. The stable sort keeps
    // lines that differ only in case in their previous relative order.
    std::vector<Item> items = items_;
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return compareText(a.text, b.text) < 0; });
    replaceAll(std::move(items));
}

void TStringList::SetSorted(bool value) {
    // Sorting happens only on the switch from unsorted to sorted. Switching off keeps the current
    // order and runs no events.
    if (value && !sorted_) Sort();
    sorted_ = value;
}

}  // namespace kx::script::builtins
