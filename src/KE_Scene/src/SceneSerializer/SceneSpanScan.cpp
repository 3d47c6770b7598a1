// The fast scans that find the elements of a scene document's "entities"
// array without parsing them: one pass over JSON text, and a walk over the
// heads of a CBOR item.

#include "SceneSerializer/SceneParallelParse.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace KE::SceneSplit {

namespace {

constexpr char kEntitiesKey[] = "entities";
constexpr size_t kEntitiesKeyLength = 8;

// Scan state of the JSON text pass.
struct TextScan {
    int depth = 0;
    bool expectKey = false;
    bool entitiesMet = false;
    bool awaitingArray = false;
    bool inArray = false;
    // Inside the array: an element must come next (after "[" or ","), or a
    // separator ("," or "]") must (after an element).
    bool expectElement = false;
    bool afterComma = false;
    size_t elementStart = 0;
};

// The characters that can change the nesting or start a string.
constexpr std::array<bool, 256> kStructural = [] {
    std::array<bool, 256> table{};
    for (const char c : {'"', '{', '}', '[', ']'})
        table[static_cast<uint8_t>(c)] = true;
    return table;
}();

// The offset of the quote that ends the string whose text starts at `from`,
// or `n` when it does not end. A quote is escaped when an odd number of
// backslashes runs up to it.
size_t closingQuote(const char* data, size_t from, size_t n)
{
    size_t at = from;
    while (at < n) {
        const void* quote = std::memchr(data + at, '"', n - at);
        if (!quote)
            return n;
        const size_t q = static_cast<size_t>(static_cast<const char*>(quote) - data);
        size_t backslashes = 0;
        while (q - backslashes > from && data[q - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return q;
        at = q + 1;
    }
    return n;
}

} // namespace

bool scanTextEntities(const std::string& text, EntitiesLayout& out)
{
    out = {};
    TextScan s;
    const size_t n = text.size();
    const char* data = text.data();
    for (size_t i = 0; i < n; ++i) {
        // Deeper than the array's elements, or inside another top-level value,
        // only strings and brackets matter: pass over everything else quickly.
        if (s.depth >= 2 && !(s.inArray && s.depth == 2)) {
            while (i < n && !kStructural[static_cast<uint8_t>(data[i])])
                ++i;
            if (i == n)
                break;
        }
        const char c = data[i];
        const bool directlyInArray = s.inArray && s.depth == 2;
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        case ':':
            // A colon between two elements would make the text invalid, while
            // the slices alone would still parse.
            if (directlyInArray)
                return false;
            break;
        case '"': {
            const size_t j = closingQuote(data, i + 1, n);
            if (j == n)
                return false;
            if (s.depth == 1 && s.expectKey) {
                const char* key = data + i + 1;
                const size_t length = j - i - 1;
                if (std::memchr(key, '\\', length))
                    return false;
                if (length == kEntitiesKeyLength && std::memcmp(key, kEntitiesKey, length) == 0) {
                    if (s.entitiesMet)
                        return false;
                    s.entitiesMet = true;
                    s.awaitingArray = true;
                }
                s.expectKey = false;
            } else if (s.awaitingArray || directlyInArray) {
                return false;
            }
            i = j;
            break;
        }
        case ',':
            if (s.depth == 1)
                s.expectKey = true;
            if (directlyInArray) {
                if (s.expectElement)
                    return false; // a leading or doubled comma
                s.expectElement = true;
                s.afterComma = true;
            }
            break;
        case '{':
        case '[':
            if (s.depth == 0 && c != '{')
                return false;
            if (s.awaitingArray && s.depth == 1) {
                if (c != '[')
                    return false;
                out.arrayBegin = i;
                s.awaitingArray = false;
                s.inArray = true;
                s.expectElement = true;
                s.afterComma = false;
            } else if (directlyInArray) {
                if (c != '{' || !s.expectElement)
                    return false; // not an object, or two elements without a comma
                s.elementStart = i;
                s.expectElement = false;
            }
            if (s.depth == 0)
                s.expectKey = true;
            ++s.depth;
            break;
        case '}':
        case ']':
            if (s.depth == 0)
                return false;
            if (s.inArray && s.depth == 3) {
                out.elements.push_back({s.elementStart, i + 1});
                s.depth = 2;
            } else if (directlyInArray) {
                if (s.afterComma && s.expectElement)
                    return false; // a trailing comma
                out.arrayEnd = i + 1;
                s.inArray = false;
                s.depth = 1;
            } else {
                --s.depth;
            }
            break;
        default:
            if (s.awaitingArray || directlyInArray)
                return false;
            break;
        }
    }
    return s.depth == 0 && s.entitiesMet && !s.inArray && out.arrayEnd > out.arrayBegin &&
           out.elements.size() >= 2;
}

namespace {

// One CBOR head: major type, argument and the offset after it.
struct CborHead {
    uint8_t major = 0;
    uint64_t argument = 0;
    size_t next = 0;
};

bool readHead(const std::vector<uint8_t>& bytes, size_t offset, CborHead& head)
{
    if (offset >= bytes.size())
        return false;
    const uint8_t initial = bytes[offset];
    head.major = initial >> 5;
    const uint8_t info = initial & 0x1F;
    size_t p = offset + 1;
    if (info < 24) {
        head.argument = info;
    } else if (info <= 27) {
        const size_t width = size_t{1} << (info - 24);
        if (bytes.size() - p < width)
            return false;
        uint64_t value = 0;
        for (size_t k = 0; k < width; ++k)
            value = (value << 8) | bytes[p + k];
        head.argument = value;
        p += width;
    } else {
        return false; // reserved values and indefinite lengths
    }
    head.next = p;
    return true;
}

} // namespace

size_t skipCborItem(const std::vector<uint8_t>& bytes, size_t offset, unsigned depth)
{
    if (depth > 512 || offset >= bytes.size())
        return kNoItem;
    CborHead head;
    if (!readHead(bytes, offset, head))
        return kNoItem;
    const size_t remaining = bytes.size() - head.next;
    switch (head.major) {
    case 0:
    case 1:
    case 7:
        return head.next;
    case 2:
    case 3:
        if (head.argument > remaining)
            return kNoItem;
        return head.next + static_cast<size_t>(head.argument);
    case 4:
    case 5: {
        if (head.argument > remaining)
            return kNoItem;
        uint64_t items = head.argument;
        if (head.major == 5) {
            items *= 2;
            if (items > remaining)
                return kNoItem;
        }
        size_t p = head.next;
        for (uint64_t k = 0; k < items; ++k) {
            p = skipCborItem(bytes, p, depth + 1);
            if (p == kNoItem)
                return kNoItem;
        }
        return p;
    }
    default:
        return kNoItem; // tags are not accepted
    }
}

bool scanCborEntities(const std::vector<uint8_t>& bytes, EntitiesLayout& out)
{
    out = {};
    CborHead map;
    if (!readHead(bytes, 0, map) || map.major != 5 || map.argument == 0 ||
        map.argument > bytes.size() - map.next)
        return false;
    bool entitiesMet = false;
    size_t p = map.next;
    for (uint64_t entry = 0; entry < map.argument; ++entry) {
        CborHead key;
        if (!readHead(bytes, p, key))
            return false;
        const bool isEntities = key.major == 3 && key.argument == kEntitiesKeyLength &&
                                bytes.size() - key.next >= kEntitiesKeyLength &&
                                std::memcmp(bytes.data() + key.next, kEntitiesKey, kEntitiesKeyLength) == 0;
        if (isEntities) {
            if (entitiesMet)
                return false;
            entitiesMet = true;
            const size_t arrayHead = key.next + kEntitiesKeyLength;
            CborHead array;
            if (!readHead(bytes, arrayHead, array) || array.major != 4 ||
                array.argument > bytes.size() - array.next)
                return false;
            out.arrayBegin = arrayHead;
            p = array.next;
            out.elements.reserve(static_cast<size_t>(array.argument));
            for (uint64_t k = 0; k < array.argument; ++k) {
                CborHead element;
                if (!readHead(bytes, p, element) || element.major != 5)
                    return false;
                const size_t end = skipCborItem(bytes, p, 2);
                if (end == kNoItem)
                    return false;
                out.elements.push_back({p, end});
                p = end;
            }
            out.arrayEnd = p;
            continue;
        }
        p = skipCborItem(bytes, p, 1);
        if (p == kNoItem)
            return false;
        p = skipCborItem(bytes, p, 1);
        if (p == kNoItem)
            return false;
    }
    return entitiesMet && p == bytes.size() && out.arrayEnd > out.arrayBegin && out.elements.size() >= 2;
}

} // namespace KE::SceneSplit
