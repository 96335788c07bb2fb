/*
 * Holds one text and changes it in place. SetText stores it with its length and whether that
 * length is even, which the endian swap checks. The number setters render a 32-bit value in a
 * radix held in members, and SetFloat goes through a scratch text file. The free helpers turn
 * bytes into plain hex text and hex text into a number.
 */
#include "tools/TextConverter.h"

#include "map/HexCodec.h"
#include "platform/ScratchFolder.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Takes the place of the text when a swap is refused.
constexpr const char* kOddLengthMessage = "You must have an even number of characters to perform an endian swap.";

// Case changes of the 26 letters only: bytes of 0x80 and above keep their
// value whatever the process locale says.
char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One letter and the single byte that stands for it in symbol text.
struct Symbol {
    char letter;
    unsigned char byte;
};
// Lower case first; f and F share 0x83.
constexpr Symbol kSymbols[] = {
    {'a', 0xE3}, {'b', 0xFE}, {'c', 0xA2}, {'d', 0xF0}, {'e', 0xEA}, {'f', 0x83}, {'g', 0x39}, {'h', 0x68},
    {'i', 0xA1}, {'j', 0x3B}, {'k', 0x5B}, {'l', 0x7C}, {'m', 0x6D}, {'n', 0xF1}, {'o', 0xF8}, {'p', 0xDE},
    {'q', 0x71}, {'r', 0x28}, {'s', 0x24}, {'t', 0x86}, {'u', 0xB5}, {'v', 0x5E}, {'w', 0xBB}, {'x', 0xA4},
    {'y', 0xFF}, {'z', 0x7E}, {'A', 0x40}, {'B', 0xDF}, {'C', 0xA9}, {'D', 0xD0}, {'E', 0x80}, {'F', 0x83},
    {'G', 0x47}, {'H', 0x23}, {'I', 0x21}, {'J', 0x29}, {'K', 0x7B}, {'L', 0xA3}, {'M', 0x4D}, {'N', 0xD1},
    {'O', 0xD8}, {'P', 0xB6}, {'Q', 0xD2}, {'R', 0xAE}, {'S', 0xA7}, {'T', 0x2B}, {'U', 0xDC}, {'V', 0x56},
    {'W', 0xAB}, {'X', 0xD7}, {'Y', 0xA5}, {'Z', 0x3F},
};

// _ltoa: lowercase digits, no leading zeros, a minus sign only in radix
// 10; the other radices take the 32 bits as unsigned.
CString NumberText(int32_t value, int radix)
{
    // A radix outside 2 to 36 gives empty text.
    if (radix < 2 || radix > 36) return CString();
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const bool negative = radix == 10 && value < 0;
    // The magnitude comes from unsigned negation, so INT32_MIN gives 2147483648 with no overflow.
    // In other radices -1 is taken as 0xFFFFFFFF and gives "ffffffff" in hex.
    uint32_t rest = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string digits;
    // Do-while, so a zero value still gives "0".
    do {
        digits.insert(digits.begin(), kDigits[rest % static_cast<uint32_t>(radix)]);
        rest /= static_cast<uint32_t>(radix);
    } while (rest != 0);
    if (negative) digits.insert(digits.begin(), '-');
    return CString(std::move(digits));
}

} // namespace

// The four radices live in members, and the Set functions for hex, decimal, octal and binary pass
// them to NumberText.
CTextConverter::CTextConverter()
    : m_bEvenLength(0), m_nLength(0), m_nRadixHex(16), m_nRadixDec(10), m_nRadixOct(8), m_nRadixBin(2)
{
}

CTextConverter::~CTextConverter() = default;

void CTextConverter::SetText(const CString& text)
{
    m_strText = text;
    m_nLength = text.GetLength();
    // Evenness is fixed here, and later edits to the text do not update it.
    m_bEvenLength = m_nLength % 2 == 0 ? 1 : 0;
}

CString CTextConverter::GetText() const { return m_strText; }

void CTextConverter::SwapEndian()
{
    // The text as it stands decides too: one made odd by another operation
    // since SetText gets the message rather than a half pair.
    const std::string& text = m_strText.Bytes();
    if (!m_bEvenLength || text.size() % 2 != 0) {
        m_strText = kOddLengthMessage;
        return;
    }
    std::string swapped;
    swapped.reserve(text.size());
    // Two-character pairs are copied from the end backwards: "abcdef" becomes "efcdab". Because
    // the length is even, at reaches 0 and the loop stops without underflow.
    for (size_t at = text.size(); at >= 2; at -= 2) swapped.append(text, at - 2, 2);
    m_strText = CString(std::move(swapped));
}

void CTextConverter::ToLeet()
{
    // Both cases of each letter become the same digit.
    for (char& c : m_strText.Bytes()) {
        switch (c) {
        case 'a': case 'A': c = '4'; break;
        case 'b': case 'B': c = '8'; break;
        case 'e': case 'E': c = '3'; break;
        case 'i': case 'I': c = '1'; break;
        case 'o': case 'O': c = '0'; break;
        case 's': case 'S': c = '5'; break;
        case 't': case 'T': c = '7'; break;
        default: break;
        }
    }
}

void CTextConverter::FromLeet()
{
    // Digits always come back as capitals, so "test" goes to "7357" and back to "TEST", and digits
    // that were in the text before also turn into letters.
    for (char& c : m_strText.Bytes()) {
        switch (c) {
        case '4': c = 'A'; break;
        case '8': c = 'B'; break;
        case '3': c = 'E'; break;
        case '1': c = 'I'; break;
        case '0': c = 'O'; break;
        case '5': c = 'S'; break;
        case '7': c = 'T'; break;
        default: break;
        }
    }
}

void CTextConverter::ToSymbols()
{
    // Pairs are replaced in table order. In FromSymbols the first pair with a given byte wins, so
    // 0x83 always turns back into 'f'.
    for (const Symbol& s : kSymbols) m_strText.Replace(s.letter, static_cast<char>(s.byte));
}

void CTextConverter::FromSymbols()
{
    for (const Symbol& s : kSymbols) m_strText.Replace(static_cast<char>(s.byte), s.letter);
}

void CTextConverter::RandomCase()
{
    // The generator is seeded from the clock on each call. r runs from 1 to 1000: an odd r lowers
    // the character and an even r raises it.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (char& c : m_strText.Bytes()) {
        const int r = std::rand() % 1000 + 1;
        c = r % 2 ? LowerLetter(c) : UpperLetter(c);
    }
}

void CTextConverter::AlternateCase()
{
    std::string& text = m_strText.Bytes();
    // Even positions are lowered and odd ones raised: "hello" becomes "hElLo".
    for (size_t i = 0; i < text.size(); ++i) text[i] = i % 2 ? UpperLetter(text[i]) : LowerLetter(text[i]);
}

// Unlike LowerLetter and UpperLetter, these use CString's own case rules.
void CTextConverter::MakeLower() { m_strText.MakeLower(); }
void CTextConverter::MakeUpper() { m_strText.MakeUpper(); }
void CTextConverter::MakeReverse() { m_strText.MakeReverse(); }
void CTextConverter::Empty() { m_strText.Empty(); }

void CTextConverter::SetAt(int index, char ch)
{
    // An index out of range is ignored.
    if (index >= 0 && index < m_strText.GetLength()) m_strText.SetAt(index, ch);
}

char CTextConverter::GetAt(int index) const
{
    // An index out of range gives a zero character.
    return index >= 0 && index < m_strText.GetLength() ? m_strText.GetAt(index) : '\0';
}

void CTextConverter::Replace(char from, char to) { m_strText.Replace(from, to); }
void CTextConverter::Replace(const CString& from, const CString& to)
{
    // An empty search text leaves the text unchanged.
    if (!from.IsEmpty()) m_strText.Replace(from, to);
}

// For example, SetHex(255) gives "ff", SetOctal(8) gives "10" and SetDecimal(-5) gives "-5".
void CTextConverter::SetHex(int32_t value) { m_strText = NumberText(value, m_nRadixHex); }
void CTextConverter::SetDecimal(int32_t value) { m_strText = NumberText(value, m_nRadixDec); }
void CTextConverter::SetOctal(int32_t value) { m_strText = NumberText(value, m_nRadixOct); }
void CTextConverter::SetBinary(int32_t value) { m_strText = NumberText(value, m_nRadixBin); }
void CTextConverter::SetNumber(int32_t value, int radix) { m_strText = NumberText(value, radix); }

// Each byte becomes two lowercase digits, high half first, so "AB" becomes "4142".
void CTextConverter::SetHexOfText(const CString& text) { m_strText = BytesToHexPlain(text); }

int32_t CTextConverter::ToLong() const
{
    // atol's reading, with a value out of the 32-bit range held at its bound
    // instead of left undefined.
    const long long value = std::strtoll(m_strText.GetString(), nullptr, 10);
    // "3000000000" gives INT32_MAX. A text with no leading digits gives 0.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reads the leading number of the text, and gives 0 when there is none.
double CTextConverter::ToDouble() const { return std::strtod(m_strText.GetString(), nullptr); }

void CTextConverter::SetFloat(float value)
{
    // As FloatToText does it, through "temp.txt": when the file cannot be
    // used the token read is empty, and so is the text.
    CString token;
    // The value is written with six digits of precision, read back from the start, and its first
    // token becomes the text.
    if (g_TempTextFile.Open(ScratchFilePath("temp.txt"), CFileStream::kScratchText)) {
        g_TempTextFile.SetPrecision(6);
        g_TempTextFile << static_cast<double>(value) << "\n";
        g_TempTextFile.SeekRead(0);
        g_TempTextFile.ReadToken(token);
        // As in FloatToText: the token tells of a failure, the file is scratch.
        (void)g_TempTextFile.Close();
    }
    m_strText = token;
}

CString BytesToHexPlain(const CString& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.Bytes().size() * 2);
    for (char c : bytes.Bytes()) {
        const unsigned char b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return CString(std::move(out));
}

double HexTextToDouble(const char* text, int maxLength)
{
    if (text == nullptr || maxLength <= 0) return 0.0;
    // Counts characters up to the terminator, but never more than maxLength.
    int count = 0;
    while (count < maxLength && text[count] != '\0') ++count;
    double sum = 0.0;
    // A positional sum in base 16, with the first character weighing most: "1f" gives 1×16 + 15 =
    // 31.
    for (int i = 0; i < count; ++i) sum += HexDigitValue(text[i]) * std::pow(16.0, count - 1 - i);
    return sum;
}

// Reads at most the first ten characters.
double HexTextToDouble(const char* text) { return HexTextToDouble(text, 10); }
