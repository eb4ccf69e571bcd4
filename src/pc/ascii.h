#pragma once

// ASCII's letters in the other case. Every other byte stays as it is, code page 437's accented
// letters included, as DOS's own upper-casing leaves them.

template <typename Byte>
constexpr Byte ascii_upper(Byte c)
{
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - ('a' - 'A')) : c;
}

template <typename Byte>
constexpr Byte ascii_lower(Byte c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Byte>(c + ('a' - 'A')) : c;
}
