#pragma once

// Application records written out byte by byte for zykeread's tests, at the offsets and with the
// capacities of the file format, independent of the program's own tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Slot {
    const char* name;
    std::size_t offset;    // of the length byte
    std::size_t capacity;  // character bytes behind it
};

inline constexpr Slot handle{"handle", 0, 35};
inline constexpr Slot real_name{"real_name", 36, 35};
inline constexpr Slot voice_phone{"voice_phone", 72, 20};
inline constexpr Slot town_county{"town_county", 93, 35};
inline constexpr Slot position{"position", 129, 35};
inline constexpr Slot work_per_month{"work_per_month", 165, 25};
inline constexpr Slot groups{"groups", 191, 50};
inline constexpr std::size_t is_sysop_offset = 242;
inline constexpr Slot bbs_name{"bbs_name", 243, 35};
inline constexpr Slot bbs_number{"bbs_number", 279, 20};
inline constexpr Slot comment_1{"comment_1", 300, 45};
inline constexpr Slot comment_2{"comment_2", 346, 45};
inline constexpr Slot comment_3{"comment_3", 392, 45};

inline constexpr Slot text_slots[] = {handle, real_name, voice_phone, town_county, position,  work_per_month,
                                      groups, bbs_name,  bbs_number,  comment_1,   comment_2, comment_3};

// 438 bytes: zeros, the SysOp byte, and each answer's length byte and characters in its slot.
inline std::string record_bytes(char is_sysop, const std::vector<std::pair<Slot, std::string_view>>& answers)
{
    std::string record(438, '\0');
    record[is_sysop_offset] = is_sysop;
    for (const auto& [slot, text] : answers) {
        record[slot.offset] = static_cast<char>(text.size());
        record.replace(slot.offset + 1, text.size(), text);
    }
    return record;
}

// The characters of slot (its length byte says how many).
inline std::string slot_text(const std::string& record, const Slot& slot)
{
    return record.substr(slot.offset + 1, static_cast<unsigned char>(record[slot.offset]));
}
