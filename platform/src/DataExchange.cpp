/*
 * Moves values between a dialog's controls and its member variables, in the direction set by
 * m_bSaveAndValidate. Loading writes formatted text into controls. Saving reads control text and
 * parses it, and bad input is refused with a message box and a thrown DataExchangeFailure. Each
 * DDX_ function first calls PrepareCtrl or PrepareEditCtrl, which record the control's id and
 * whether it is an edit. Fail and DDV_MaxChars act on that record, so a DDV_ call must come right
 * after the DDX_ call for its control.
 */
#include "platform/DataExchange.h"

#include "platform/CommonDialogs.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// kRefuseMaxChars keeps "%1" in its text; DDV_MaxChars replaces it with the limit.
const char* const kRefuseInteger = "Please enter an integer.";
const char* const kRefusePositiveInteger = "Please enter a positive integer.";
const char* const kRefuseNumber = "Please enter a number.";
const char* const kRefuseMaxChars = "Please enter no more than %1 characters.";

namespace {

// How much of a control's text the number readers look at.
constexpr int kIntegerTextLimit = 63;
// Text past these lengths is cut off before parsing, so characters after the first 63 or 31 are
// never seen and never refused.
constexpr int kFloatTextLimit = 31;

// Only space and tab are trimmed; any other whitespace reaches the parsers and makes the text
// invalid.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text between leading and trailing blanks.
std::string_view Trimmed(const std::string& text)
{
    // The result points into text, so it is valid only while text is.
    std::string_view view(text);
    while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
    while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
    return view;
}

// A whole decimal integer: optional sign, then digits only. Magnitudes past
// 2^32 are reported as out of range.
bool ParseInteger(const CString& text, bool& negative, uint64_t& magnitude)
{
    const CString read = text.Left(kIntegerTextLimit);
    std::string_view view = Trimmed(read.Bytes());
    negative = false;
    // A lone sign leaves the view empty and is refused below; "+-5" is refused because '-' is not
    // a digit.
    if (!view.empty() && (view.front() == '+' || view.front() == '-')) {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    if (view.empty()) return false;
    magnitude = 0;
    for (char c : view) {
        if (c < '0' || c > '9') return false;
        // Digits stop being added once magnitude passes 2^33, so a long digit run cannot overflow
        // uint64_t. The value stays above 2^32, where both callers reject it.
        if (magnitude <= (1ull << 33)) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// The decimal text a number reader takes whole, without its blanks and a
// leading '+'; false when nothing is left.
bool FloatingText(const CString& text, std::string& taken)
{
    const CString read = text.Left(kFloatTextLimit);
    std::string_view view = Trimmed(read.Bytes());
    // The '+' is stripped because from_chars takes no leading '+'. "+-1" is refused, since
    // removing the '+' would leave a valid "-1".
    if (!view.empty() && view.front() == '+') {
        view.remove_prefix(1);
        if (!view.empty() && view.front() == '-') return false;
    }
    taken.assign(view);
    return !taken.empty();
}

// Rounded once, from the decimal text to T; out of range when the rounded
// value would be infinite or, for a nonzero text, zero.
template <typename T>
std::errc ParseFloatingAs(const std::string& taken, T& value)
{
    // chars_format::general reads fixed or exponent notation, and from_chars also reads "inf" and
    // "nan".
    auto [end, error] = std::from_chars(taken.data(), taken.data() + taken.size(), value, std::chars_format::general);
    // A prefix that parses, as in "1.5x", still makes the whole text invalid.
    if (end != taken.data() + taken.size()) return std::errc::invalid_argument;
    return error;
}

bool ParseFloating(const CString& text, double& value)
{
    std::string taken;
    return FloatingText(text, taken) && ParseFloatingAs(taken, value) == std::errc();
}

CString FormatGeneral(double value, int precision)
{
    char buffer[64];
    // With general format the precision counts significant digits, and trailing zeros are dropped:
    // 0.1f widened to double gives "0.1" at FLT_DIG (6), and 1e20 gives "1e+20".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    if (error != std::errc()) return CString();
    return CString(buffer, static_cast<int>(end - buffer));
}

// Never returns, because Fail always throws. This is why the DDX_Text bodies can assign parsed
// right after the Refuse call.
[[noreturn]] void Refuse(CDataExchange* pDX, const CString& message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

CDialog& DialogOf(CDataExchange* pDX)
{
    // Throws logic_error when the exchange window is not a CDialog.
    auto* dialog = dynamic_cast<CDialog*>(pDX->m_pDlgWnd);
    if (dialog == nullptr) throw std::logic_error("data exchange outside a dialog");
    return *dialog;
}

} // namespace

bool ParseExchangeSigned(const CString& text, int& value)
{
    bool negative;
    uint64_t magnitude;
    if (!ParseInteger(text, negative, magnitude)) return false;
    // The bound differs by sign: "-2147483648" gives magnitude 2147483648, which passes and is
    // negated in int64_t so it fits int. "2147483648" is refused.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
    value = negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool ParseExchangeUnsigned(const CString& text, UINT& value)
{
    bool negative;
    uint64_t magnitude;
    // "-0" is refused as negative even though its value is zero.
    if (!ParseInteger(text, negative, magnitude) || negative || magnitude > 0xFFFFFFFFull) return false;
    value = static_cast<UINT>(magnitude);
    return true;
}

bool ParseExchangeDouble(const CString& text, double& value)
{
    double parsed;
    // On failure value is left untouched.
    if (!ParseFloating(text, parsed)) return false;
    value = parsed;
    return true;
}

bool ParseExchangeFloat(const CString& text, float& value)
{
    // Rounded from the text itself: through a double, a text just below
    // the float range's rounding edge could round up onto it and then to
    // infinity.
    std::string taken;
    if (!FloatingText(text, taken)) return false;
    float parsed;
    const std::errc error = ParseFloatingAs(taken, parsed);
    // from_chars reports out of range both for too large and too small values, so the text is read
    // again as a double to tell them apart. "1e39" reads as a double of at least 1 and is refused.
    // "1e-50" falls below 1 and becomes zero. A text out of double range too, such as "1e400" or
    // "1e-400", is refused.
    if (error == std::errc::result_out_of_range) {
        double wide;
        if (ParseFloatingAs(taken, wide) != std::errc()) return false;
        if (std::fabs(wide) >= 1.0) return false; // would become infinite
        // copysign keeps the sign, so "-1e-50" gives -0.0f.
        parsed = std::copysign(0.0f, static_cast<float>(wide)); // too small for a float: zero
    } else if (error != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

CString FormatExchangeFloat(float value) { return FormatGeneral(static_cast<double>(value), FLT_DIG); }

CString FormatExchangeDouble(double value) { return FormatGeneral(value, DBL_DIG); }

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// A missing control throws logic_error. Otherwise the id is recorded for Fail and DDV_MaxChars,
// and the edit flag is cleared.
CWnd* CDataExchange::PrepareCtrl(int nIDC)
{
    CWnd* control = m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr) throw std::logic_error("data exchange with missing control " + std::to_string(nIDC));
    m_idLastControl = nIDC;
    m_bEditLastControl = false;
    return control;
}

// The edit flag is set after PrepareCtrl has cleared it, so only text exchanges mark the last
// control as an edit.
CWnd* CDataExchange::PrepareEditCtrl(int nIDC)
{
    CWnd* control = PrepareCtrl(nIDC);
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail()
{
    // Focus moves to the last prepared control only while saving. The exception is thrown in every
    // case.
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        if (auto* dialog = dynamic_cast<CDialog*>(m_pDlgWnd)) dialog->GotoDlgCtrl(dialog->GetDlgItem(m_idLastControl));
    }
    throw DataExchangeFailure {};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    CDialog& dialog = DialogOf(pDX);
    // A control already created under this dialog is left as it is, so running the exchange again
    // does not bind it twice.
    if (rControl.IsWindowCreated() && rControl.GetParentDialog() == &dialog) return;
    dialog.BindControl(nIDC, rControl);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    // The text is taken as it stands, without trimming.
    if (pDX->m_bSaveAndValidate) value = control->WindowText();
    else control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int parsed;
        if (!ParseExchangeSigned(control->WindowText(), parsed)) Refuse(pDX, kRefuseInteger);
        value = parsed;
    } else {
        CString text;
        text.Format("%ld", static_cast<long>(value));
        control->SetWindowText(text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        UINT parsed;
        if (!ParseExchangeUnsigned(control->WindowText(), parsed)) Refuse(pDX, kRefusePositiveInteger);
        value = parsed;
    } else {
        CString text;
        text.Format("%u", value);
        control->SetWindowText(text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        float parsed;
        if (!ParseExchangeFloat(control->WindowText(), parsed)) Refuse(pDX, kRefuseNumber);
        value = parsed;
    } else {
        control->SetWindowText(FormatExchangeFloat(value));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed;
        if (!ParseExchangeDouble(control->WindowText(), parsed)) Refuse(pDX, kRefuseNumber);
        value = parsed;
    } else {
        control->SetWindowText(FormatExchangeDouble(value));
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* control = pDX->PrepareCtrl(nIDC);
    auto* combo = dynamic_cast<CComboBox*>(control);
    if (combo == nullptr) throw std::logic_error("DDX_CBString on control " + std::to_string(nIDC) + ", not a combo box");
    if (pDX->m_bSaveAndValidate) {
        // Saving reads the combo box's window text, not its list selection.
        value = combo->WindowText();
    } else if (value.IsEmpty()) {
        // Every entry begins with the empty text, but showing the first one
        // would hand a text the member never held back to whoever takes the
        // controls in (an empty class code would come back as a real one).
        combo->SetCurSel(-1);
    } else if (combo->SelectString(-1, value) == CB_ERR && !combo->HasStyle(ctl::DropDownList)) {
        // SelectString matches entries that begin with value. When none does, the text is written
        // directly, except in a drop-down list. There the current selection is kept.
        combo->SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* control = pDX->PrepareCtrl(nIDC);
    auto* button = dynamic_cast<CButton*>(control);
    if (button == nullptr) throw std::logic_error("DDX_Check on control " + std::to_string(nIDC) + ", not a button");
    // When loading, a value outside BST_UNCHECKED to BST_INDETERMINATE is shown as unchecked.
    if (pDX->m_bSaveAndValidate) value = button->GetCheck();
    else button->SetCheck(value >= BST_UNCHECKED && value <= BST_INDETERMINATE ? value : BST_UNCHECKED);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // Saving checks the length and refuses with the limit in the message. Loading only sets the
    // limit on the previous control.
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString message(kRefuseMaxChars);
            CString count;
            count.Format("%d", nChars);
            message.Replace("%1", count);
            Refuse(pDX, message);
        }
    } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
        // This applies only when the previous prepared control was an edit. A limit of zero or
        // less is passed as 0.
        if (auto* edit = dynamic_cast<CEdit*>(pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)))
            edit->SetLimitText(nChars > 0 ? static_cast<UINT>(nChars) : 0);
    }
}
