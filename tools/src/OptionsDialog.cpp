/*
 * Lets the user pick the tree and list colours and writes them to the settings file. Each Choose
 * button opens a colour dialog, turns the pick into six hex characters in its member and pushes it
 * to the edit. Save writes the members, not the edits, through a file replacement that only takes
 * the place of the older file once complete.
 */
#include "tools/OptionsDialog.h"

#include "map/HexCodec.h"
#include "messagebox/FailureReports.h"
#include "platform/FileReplacement.h"
#include "res/ResourceIds.h"

BEGIN_MESSAGE_MAP(COptionsDialog, CDialog)
ON_BN_CLICKED(IDC_OPTIONS_CHOOSE_TREE, &COptionsDialog::OnChooseTreeColor)
ON_BN_CLICKED(IDC_OPTIONS_CHOOSE_LIST, &COptionsDialog::OnChooseListColor)
ON_BN_CLICKED(IDC_OPTIONS_SAVE, &COptionsDialog::OnSave)
END_MESSAGE_MAP()

namespace {
constexpr const char* kSettingsFileName = "Travik.dat";

COLORREF ChosenColor()
{
    // Red 1: what Cancel leaves as the colour.
    CColorDialog dlg(RGB(1, 0, 0), 0, nullptr);
    dlg.DoModal();
    return dlg.GetColor();
}
} // namespace

// Six zeros go in front and the last six characters are kept, so a short hex text is zero-padded
// on the left and a longer one keeps only its low six digits.
CString ColorText(COLORREF color)
{
    const CString padded = CString("000000") + IntToHex(static_cast<int32_t>(color));
    return padded.Right(6);
}

COptionsDialog::COptionsDialog(CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent), m_strListColor("000000"), m_strTreeColor("000000")
{
}

COptionsDialog::~COptionsDialog() = default;

void COptionsDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OPTIONS_LIST_COLOR, m_strListColor);
    // Both colour edits hold at most six characters, the width ColorText produces.
    DDV_MaxChars(pDX, m_strListColor, 6);
    DDX_Text(pDX, IDC_OPTIONS_TREE_COLOR, m_strTreeColor);
    DDV_MaxChars(pDX, m_strTreeColor, 6);
}

void COptionsDialog::OnChooseTreeColor()
{
    m_strTreeColor = ColorText(ChosenColor());
    UpdateData(FALSE);
}

void COptionsDialog::OnChooseListColor()
{
    m_strListColor = ColorText(ChosenColor());
    UpdateData(FALSE);
}

// Writes, in this order, a heading line, the tree colour and then the list colour, each colour as
// an unsigned decimal number read from its hex text.
void COptionsDialog::OnSave()
{
    // The members as they stand: what is typed into the edits is not saved.
    // The new file takes the place of the older one only when complete.
    CFileReplacement replacement;
    auto refuse = [&replacement] {
        replacement.Discard();
        ShowMessage(ReplacementReport(replacement, " The settings were not saved"));
    };
    const unsigned mode = CFileStream::modeWrite | CFileStream::modeTruncate | CFileStream::modeBuffered;
    // A refused Begin discards the replacement and reports why, so no older file is touched.
    if (!replacement.Begin(m_settingsFile, kSettingsFileName, mode)) return refuse();
    m_settingsFile << "Travik settings file - init information stored here." << "\n";
    m_settingsFile << static_cast<unsigned>(HexToInt(m_strTreeColor)) << "\n";
    m_settingsFile << static_cast<unsigned>(HexToInt(m_strListColor)) << "\n";
    if (!replacement.Finish() || CommitReplacements({&replacement}) != nullptr) refuse();
}
