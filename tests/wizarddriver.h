#pragma once

#include "Unit1.h"

#include <QString>

// The window's controls by the part they play; the strings are their object names.
namespace controls {

// The pages, by number; Page[0] is none.
inline constexpr const char* Page[] = {nullptr,  "Panel1", "Panel2",  "Panel3",
                                       "Panel4", "Panel5", "Panel6",  "Panel7",
                                       "Panel8", "Panel9", "Panel10", "Panel11"};

// Step 1: the HTML page to work on.
inline constexpr char PathField[] = "LabeledEdit1";
inline constexpr char BrowseButton[] = "SpeedButton1";
inline constexpr char NewPageButton[] = "BitBtn1";
inline constexpr char AboutButton[] = "BitBtn22";
inline constexpr char SidePicture[] = "Image1";

// Steps 2 to 8: the answers.
inline constexpr char TitleField[] = "LabeledEdit2";
inline constexpr char DescriptionField[] = "Memo1";
inline constexpr char CounterLabel[] = "Label6";
inline constexpr char KeywordsField[] = "Memo2";
// The robots' question and its four choices, named after the tag they write.
inline constexpr char RobotsQuestion[] = "Label10";
inline constexpr char IndexFollowOption[] = "RadioButton1";
inline constexpr char IndexNofollowOption[] = "RadioButton2";
inline constexpr char NoindexFollowOption[] = "RadioButton4";
inline constexpr char NoindexNofollowOption[] = "RadioButton3";
inline constexpr char AuthorField[] = "LabeledEdit3";
inline constexpr char ReplyToField[] = "LabeledEdit4";
inline constexpr char DelayField[] = "Edit1";
inline constexpr char CachingQuestion[] = "Label19";
inline constexpr char CachingOption[] = "RadioButton5";   // «Да, можно»
inline constexpr char NoCachingOption[] = "RadioButton6"; // «Нет, нельзя»

// The ready page and the report.
inline constexpr char ReadyButton[] = "BitBtn17"; // «Готово»
inline constexpr char ScratchBuffer[] = "Memo3";
inline constexpr char PreviewField[] = "Memo4";
inline constexpr char WrittenPageView[] = "PageView1";
inline constexpr char WriteProgress[] = "ProgressBar1";
inline constexpr char ApplyButton[] = "BitBtn19";
inline constexpr char ReportBackButton[] = "BitBtn20";
inline constexpr char AgainButton[] = "BitBtn21"; // «Ещё»

// Each page's forward and back button, by page number; nullptr where it has none.
inline constexpr const char* ForwardButton[] = {nullptr,    "BitBtn2",   "BitBtn3",  "BitBtn5",
                                                "BitBtn7",  "BitBtn9",   "BitBtn11", "BitBtn13",
                                                "BitBtn15", ReadyButton, nullptr,    nullptr};
inline constexpr const char* BackButton[] = {nullptr,    nullptr,    "BitBtn4",  "BitBtn6",
                                             "BitBtn8",  "BitBtn10", "BitBtn12", "BitBtn14",
                                             "BitBtn16", "BitBtn18", nullptr,    ReportBackButton};

// The About box.
inline constexpr char MailLink[] = "Comments";
inline constexpr char WebLink[] = "acURLLabel1";

} // namespace controls

// Finds a control of the window by its name; fails the test when there is none.
template <class T = QWidget> T* control(const QWidget& window, const char* name)
{
    // An empty name would find any child at all.
    T* found = name ? window.findChild<T*>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no control %s", name ? name : "without a name");
    return found;
}

// The number of the one page shown, or 0 when not exactly one is.
int visiblePage(const TForm1& form);

// Presses the forward buttons from the page shown until the given page shows (11: "Готово",
// waiting for its answer).
bool forwardTo(TForm1& form, int page);

// Presses "Применить" and waits until the page is written or the failure shown.
bool apply(TForm1& form);

// The text page 11 shows: the preview, or after writing the written page; line breaks as CR LF.
QString previewText(const TForm1& form);

// Types the text key by key, letters outside ASCII included.
void typeText(QWidget* widget, const QString& text);
