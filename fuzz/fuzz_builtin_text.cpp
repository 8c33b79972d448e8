// Fuzzes the texts scripts hand to the built-in library (number and date text, date formats,
// comma text, line text) and the declaration parser of host registrations. None may crash, and
// comma text must read back what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/bridge/declaration.h"
#include "script/builtins/date_time.h"
#include "script/builtins/string_list.h"
#include "script/builtins/text_functions.h"
#include "script/errors.h"

using namespace kx::script;
using namespace kx::script::builtins;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    double date = 0;
    std::memcpy(&date, data + 1, sizeof date);
    const std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
    try {
        switch (data[0] % 6) {
            case 0:
                formatDateTime(text, date);
                break;
            case 1: {
                TStringList first, second;
                first.SetCommaText(text);
                second.SetCommaText(first.GetCommaText());
                if (second.GetText() != first.GetText()) __builtin_trap();
                break;
            }
            case 2: {
                TStringList list;
                list.SetText(text);
                list.SetSorted(true);
                std::int32_t index = 0;
                list.Find(text, index);
                break;
            }
            case 3:
                parseInt32(text);
                parseInt64(text);
                strToFloat(text);
                break;
            case 4:
                strToDate(text);
                break;
            case 5:
                try {
                    formatRoutine(parseRoutine(text));
                } catch (const DeclarationError&) {
                }
                formatTypeDecl(parseTypeDecl(text));
                break;
        }
    } catch (const EScriptError&) {
    } catch (const DeclarationError&) {
    }
    return 0;
}
