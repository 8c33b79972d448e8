// TStrings (a list of strings, each with an attached object) and TStringList (sorting, the
// duplicates policy, change events). Comparisons ignore letter case by the Windows-1252 tables.
// Every index is checked: a bad one raises EScriptError("List index out of bounds (i)").
//
// The change events run script procedures, which may change the list (or free it) before the
// change they announce happens: every change checks its index again after them, and stops with
// an error when the list is gone. An attached object is kept by reference: once freed, it reads
// as nil.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/bridge/marshal.h"
#include "script/builtins/tobject.h"

namespace kx::script::builtins {

using TNotifyEvent = Callback<void(TObject*)>;

class TStrings : public TPersistent {
  public:
    virtual std::int32_t Add(const std::string& s);
    void Append(const std::string& s) { Add(s); }
    virtual void AddStrings(TStrings* strings);
    virtual std::int32_t IndexOf(const std::string& s) const;
    // Text files of CR LF (or LF) separated lines; raise EScriptError when the file fails.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName) const;
    virtual void Clear();
    virtual void Delete(std::int32_t index);
    virtual void Insert(std::int32_t index, const std::string& s);
    void Assign(TPersistent* source) override;

    std::int32_t GetCount() const { return static_cast<std::int32_t>(items_.size()); }
    // Every line followed by CR LF; setting splits at CR LF, CR or LF.
    std::string GetText() const;
    void SetText(const std::string& text);
    // Comma-separated; items with blanks, commas, quotes or control characters (and empty
    // items) are double-quoted with inner quotes doubled. Setting also splits at blanks outside
    // quotes.
    std::string GetCommaText() const;
    void SetCommaText(const std::string& text);
    std::string Get(std::int32_t index) const;
    virtual void Put(std::int32_t index, const std::string& s);
    TObject* GetObject(std::int32_t index) const;
    void PutObject(std::int32_t index, TObject* object);

  protected:
    struct Item {
        std::string text;
        core::ObjectRef object = 0;
    };

    // Called before and after every change of the list.
    virtual void Changing() {}
    virtual void Changed() {}
    // Changing(), then a check that the handler left the list alive.
    void announceChange();
    void checkIndex(std::int32_t index, std::int32_t limit) const;
    void replaceAll(std::vector<Item> items);

    std::vector<Item> items_;
};

// Duplicate policy of a sorted list.
enum class TDuplicates : std::uint8_t { Ignore = 0, Accept = 1, Error = 2 };

class TStringList : public TStrings {
  public:
    std::int32_t Add(const std::string& s) override;
    std::int32_t IndexOf(const std::string& s) const override;
    void Insert(std::int32_t index, const std::string& s) override;
    void Put(std::int32_t index, const std::string& s) override;
    // In a sorted list: true when found, index its position; else the insertion position.
    virtual bool Find(const std::string& s, std::int32_t& index) const;
    virtual void Sort();

    TDuplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool GetSorted() const { return sorted_; }
    void SetSorted(bool value);
    TNotifyEvent GetOnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent handler) { onChange_ = handler; }
    TNotifyEvent GetOnChanging() const { return onChanging_; }
    void SetOnChanging(TNotifyEvent handler) { onChanging_ = handler; }

  protected:
    void Changing() override { onChanging_(this); }
    void Changed() override { onChange_(this); }

  private:
    TDuplicates duplicates_ = TDuplicates::Ignore;
    bool sorted_ = false;
    TNotifyEvent onChange_;
    TNotifyEvent onChanging_;
};

}  // namespace kx::script::builtins
