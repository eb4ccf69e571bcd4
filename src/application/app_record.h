#pragma once

// The application record: twelve length-prefixed strings and the SysOp answer, 438 bytes,
// packed without gaps. The file holds it byte for byte as laid out here.

#include <cstddef>
#include <cstdint>

// A length byte, then capacity character bytes of which the first length count.
template <std::size_t capacity>
struct LengthPrefixedString {
    std::uint8_t length;
    std::uint8_t characters[capacity];
};

struct AppRecord {
    LengthPrefixedString<35> handle;
    LengthPrefixedString<35> real_name;
    LengthPrefixedString<20> voice_phone;
    LengthPrefixedString<35> town_county;
    LengthPrefixedString<35> position;
    LengthPrefixedString<25> work_per_month;
    LengthPrefixedString<50> groups;
    std::uint8_t is_sysop;
    LengthPrefixedString<35> bbs_name;
    LengthPrefixedString<20> bbs_number;
    LengthPrefixedString<45> comment_1;
    LengthPrefixedString<45> comment_2;
    LengthPrefixedString<45> comment_3;
};

inline constexpr std::size_t app_record_size = 438;

static_assert(sizeof(AppRecord) == app_record_size);
static_assert(alignof(AppRecord) == 1, "the record is made of single bytes: no padding anywhere");
static_assert(offsetof(AppRecord, handle) == 0);
static_assert(offsetof(AppRecord, real_name) == 36);
static_assert(offsetof(AppRecord, voice_phone) == 72);
static_assert(offsetof(AppRecord, town_county) == 93);
static_assert(offsetof(AppRecord, position) == 129);
static_assert(offsetof(AppRecord, work_per_month) == 165);
static_assert(offsetof(AppRecord, groups) == 191);
static_assert(offsetof(AppRecord, is_sysop) == 242);
static_assert(offsetof(AppRecord, bbs_name) == 243);
static_assert(offsetof(AppRecord, bbs_number) == 279);
static_assert(offsetof(AppRecord, comment_1) == 300);
static_assert(offsetof(AppRecord, comment_2) == 346);
static_assert(offsetof(AppRecord, comment_3) == 392);

extern AppRecord app_record;
