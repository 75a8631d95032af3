// Texts of the message catalogue and the three menu bars, one table each.
#include "Catalogue.h"

#include <array>
#include <cstddef>

// Starts as English and is set from the settings at start-up. It holds the stored number
// unchanged, so 7 is possible. Every reader here passes it through NormaliseLanguage or a Text
// switch, both of which treat such a value as English.
int g_nLanguage = LANGUAGE_ENGLISH;

// Each slot is an empty string at start and is overwritten by BuildCatalogue with a copy of one
// UTF-8 table text. The tables below hold the slots' addresses, so a new slot needs both a
// declaration here and a row in a table, or it stays empty.
std::string MSG_LANG_GERMAN;
std::string MSG_LANG_ENGLISH;
std::string MSG_LANG_KOREAN;
std::string MSG_COL_SIZE;
std::string MSG_COL_NAME;
// In the English and German columns the downloading and uploading labels have the same number of
// characters, counting the spaces before the colon.
std::string MSG_DOWNLOADING;
std::string MSG_UPLOADING;
std::string MSG_TRANSFER_TITLE;
std::string MSG_NEW_NAME_LABEL;
std::string MSG_CURRENT_NAME_LABEL;
std::string MSG_RENAME_TITLE;
std::string MSG_SHOW_STATUS_LABEL;
std::string MSG_LANGUAGE_LABEL;
std::string MSG_PREFERENCE_TITLE;
// In every column this text starts mid-sentence, as the tail of a sentence that begins with a
// name.
std::string MSG_ALREADY_EXISTS;
std::string MSG_CONFIRM_TITLE;
std::string MSG_DIR_NAME_LABEL;
std::string MSG_MAKE_DIR_TITLE;
std::string MSG_APP_TITLE;
std::string MSG_FREE_SIZE_LABEL;
std::string MSG_TOTAL_SIZE_LABEL;
// All three columns use the same ABOUT_TEXT.
std::string MSG_ABOUT_TEXT;
std::string MSG_ABOUT_TITLE;
// YES TO ALL is in the main table; its NO TO ALL counterpart is in the added table.
std::string MSG_BTN_YES_TO_ALL;
std::string MSG_BTN_NO;
std::string MSG_BTN_YES;
std::string MSG_BTN_CANCEL;
std::string MSG_BTN_OK;
// The MSG_TIP_ texts carry no & mnemonics, unlike the captions of the same commands in
// g_aMenuRows.
std::string MSG_TIP_EXIT;
std::string MSG_TIP_ABOUT;
std::string MSG_TIP_PREFERENCE;
std::string MSG_TIP_DISCONNECT;
std::string MSG_TIP_CONNECT;
std::string MSG_TIP_REFRESH;
std::string MSG_TIP_DELETE;
std::string MSG_TIP_RENAME;
std::string MSG_TIP_NEW_FOLDER;
std::string MSG_TIP_UPLOAD;
std::string MSG_TIP_DOWNLOAD;
std::string MSG_CONFIRM_DELETE;
std::string MSG_ALREADY_RUNNING;
std::string MSG_CONFIRM_EXIT;
std::string MSG_CONFIRM_FORMAT;
std::string MSG_SELECT_ITEM;
std::string MSG_NEED_FILE_NAME;
// Each column lists the refused characters after a line break. The escapes in the literals produce
// a backslash and a double quote.
std::string MSG_INVALID_NAME_CHAR;
std::string MSG_NEED_DIR_NAME;
std::string MSG_DISCONNECTED;
std::string MSG_CONNECTED_USB20;
std::string MSG_CONNECTED_USB11;
std::string MSG_UPLOAD_SUCCESS;
std::string MSG_DOWNLOAD_SUCCESS;
std::string MSG_DELETE_FILE;
std::string MSG_DELETE_DIR;
std::string MSG_DELETED;
std::string MSG_UPLOAD_THREAD_FAILED;
std::string MSG_DOWNLOAD_THREAD_FAILED;
std::string MSG_INVALID_DRIVE;
std::string MSG_UPLOAD_FAILED;
std::string MSG_DOWNLOAD_FAILED;
// The rows for this slot through MSG_NAME_NOT_REPRESENTABLE, and for MSG_MENU_OPEN through
// MSG_RECEIVER_IN_USE, are in g_aAddedCatalogue. The order of the declarations here does not
// matter; the table order is what CatalogueSlots returns.
std::string MSG_NO_ROOM_FOR_BOTH;
std::string MSG_NAME_AMBIGUOUS;
std::string MSG_DELETE_LEFT_MOUNT;
std::string MSG_FOLDER_UNREADABLE;
std::string MSG_NOT_ONE_ENTRY;
std::string MSG_RECEIVER_CHARSET_LABEL;
// The three character set names follow the numbers 0, 1, 2 that g_nReceiverCharset holds.
std::string MSG_CHARSET_CP949;
std::string MSG_CHARSET_CP1252;
std::string MSG_CHARSET_UTF8;
std::string MSG_NAME_NOT_REPRESENTABLE;
// Keys and context menus of the panes.
std::string MSG_MENU_OPEN;
std::string MSG_MENU_GOTO;
std::string MSG_GOTO_TITLE;
std::string MSG_GOTO_LABEL;
std::string MSG_GOTO_NO_FOLDER;
std::string MSG_GOTO_NOT_ABSOLUTE;
// The numbered markers %1, %2 stay in the text for the figures. Every column of a row carries the
// same markers, and a new translation must keep them.
std::string MSG_RATE_OF;
std::string MSG_RATE_LEFT;
std::string MSG_RATE_FILE;
// In both room questions %1 stands for what the selection needs and %2 for the free space.
std::string MSG_NO_ROOM_RECEIVER;
std::string MSG_NO_ROOM_PC;
std::string MSG_BTN_NO_TO_ALL;
// MSG_JOB_SUMMARY carries six markers, %1 to %6, in each column.
std::string MSG_JOB_SUMMARY;
std::string MSG_DROP_NOT_CONNECTED;
std::string MSG_DROP_BUSY;
std::string MSG_DROP_NO_FILES;
std::string MSG_DROP_SEVERAL_FOLDERS;
std::string MSG_RECEIVER_IN_USE;
// From here to the end of the list, the slots are in g_aCatalogue, although MSG_RECEIVER_IN_USE
// just above is in the added table.
std::string MSG_RECEIVER_LOST;
std::string MSG_INIT_FAILED;
std::string MSG_NAME_TOO_LONG;
std::string MSG_TOO_DEEP;
std::string MSG_LIST_FAILED;
std::string MSG_DISK_INFO_FAILED;
std::string MSG_DELETE_FAILED;
std::string MSG_FORMAT_FAILED;
std::string MSG_RENAME_FAILED;
std::string MSG_MAKE_DIR_FAILED;
std::string MSG_CHANGE_DIR_FAILED;
std::string MSG_END_COMM_FAILED;
std::string MSG_START_COMM_FAILED;

namespace
{

// The about text is the same in every language.
constexpr const char* ABOUT_TEXT =
    "Quorvane Version 1.0\n"
    "\n"
    "Copyright (C) 2026 The Quorvane authors";

// A slot's address and its three literal texts, which live for the whole program. BuildCatalogue
// copies the chosen text into *pSlot.
struct CatalogueRow
{
    std::string* pSlot;
    const char* pEnglish;
    const char* pGerman;
    const char* pKorean;

    // The column is compared against the language constants: 1 gives German, 2 gives Korean, and
    // any other value, -1 or 5 included, gives English, so a row answers even an index that was
    // not normalised.
    const char* Text(int nColumn) const
    {
        switch (nColumn)
        {
        case LANGUAGE_GERMAN:
            return pGerman;
        case LANGUAGE_KOREAN:
            return pKorean;
        default:
            return pEnglish;
        }
    }
};

// One row per slot: English, German, Korean.
const CatalogueRow g_aCatalogue[] = {
    {&MSG_LANG_GERMAN,
     "German",
     "German",
     "독일어"},
    {&MSG_LANG_ENGLISH,
     "English",
     "English",
     "영어"},
    {&MSG_LANG_KOREAN,
     "Korean",
     "Korean",
     "한국어"},
    {&MSG_COL_SIZE,
     "Size",
     "Größe",
     "크기"},
    {&MSG_COL_NAME,
     "Name",
     "Name",
     "이름"},
    {&MSG_DOWNLOADING,
     "Downloading :",
     "Downloaden :",
     "다운로드중 :"},
    {&MSG_UPLOADING,
     "Uploading   :",
     "Uploaden   :",
     "업로드중   :"},
    {&MSG_TRANSFER_TITLE,
     "Transfer",
     "Neuer Name",
     "전  송"},
    {&MSG_NEW_NAME_LABEL,
     "New  Name :",
     "New  Name :",
     "새    이   름 :"},
    {&MSG_CURRENT_NAME_LABEL,
     "Current Name :",
     "Aktueller Name :",
     "현 재   이 름 :"},
    {&MSG_RENAME_TITLE,
     "Rename",
     "Umbennen",
     "이름 바꾸기"},
    {&MSG_SHOW_STATUS_LABEL,
     "Show Status Message",
     "Status anzeigen",
     "상태 표시 메시지 보이기"},
    {&MSG_LANGUAGE_LABEL,
     "Language :",
     "Sprache :",
     "언       어 :"},
    {&MSG_PREFERENCE_TITLE,
     "Preference",
     "Präferenz",
     "환경설정"},
    {&MSG_ALREADY_EXISTS,
     "is alreay exist, overwrite ?",
     "existiert bereits. Überschreiben ?",
     "를 덮어 쓰시겠습니까?"},
    {&MSG_CONFIRM_TITLE,
     "Confirm",
     "Bestätigen",
     "확 인"},
    {&MSG_DIR_NAME_LABEL,
     "Directory Name :",
     "Ordnername :",
     "폴  더   이  름 :"},
    {&MSG_MAKE_DIR_TITLE,
     "Make Directory",
     "Ordner erstellen",
     "폴더 만들기"},
    {&MSG_APP_TITLE,
     "Quorvane",
     "Quorvane",
     "Quorvane"},
    {&MSG_FREE_SIZE_LABEL,
     "Free  Size : ",
     "Freier Speicher : ",
     "여유 공간 : "},
    {&MSG_TOTAL_SIZE_LABEL,
     "Total Size : ",
     "Gesamtspeicher : ",
     "총  공 간 : "},
    {&MSG_ABOUT_TEXT, ABOUT_TEXT, ABOUT_TEXT, ABOUT_TEXT},
    {&MSG_ABOUT_TITLE,
     "Quorvane Info",
     "Quorvane Info",
     "Quorvane 정보"},
    {&MSG_BTN_YES_TO_ALL,
     "YES TO ALL",
     "Ja für alle",
     "모두 예"},
    {&MSG_BTN_NO,
     "NO",
     "NEIN",
     "아니오"},
    {&MSG_BTN_YES,
     "YES",
     "JA",
     "예"},
    {&MSG_BTN_CANCEL,
     "CANCEL",
     "Abbrechen",
     "취 소"},
    {&MSG_BTN_OK,
     "OK",
     "OK",
     "확 인"},
    {&MSG_TIP_EXIT,
     "Program Exit",
     "Programm verlassen",
     "프로그램 종료"},
    {&MSG_TIP_ABOUT,
     "About",
     "Über",
     "프로그램 정보"},
    {&MSG_TIP_PREFERENCE,
     "Preference",
     "Präferenz",
     "환경설정"},
    {&MSG_TIP_DISCONNECT,
     "Disconnect",
     "Verbindung abbrechen",
     "연결끊기"},
    {&MSG_TIP_CONNECT,
     "Connect",
     "Verbinden",
     "연결하기"},
    {&MSG_TIP_REFRESH,
     "Refresh",
     "Aktualisieren",
     "새로 고침"},
    {&MSG_TIP_DELETE,
     "Delete",
     "Löschen",
     "삭제"},
    {&MSG_TIP_RENAME,
     "Rename",
     "Umbennen",
     "이름 바꾸기"},
    {&MSG_TIP_NEW_FOLDER,
     "New Folder",
     "Neuer Ordner",
     "새 폴더"},
    {&MSG_TIP_UPLOAD,
     "Upload",
     "Upload",
     "업로드"},
    {&MSG_TIP_DOWNLOAD,
     "Download",
     "Download",
     "다운로드"},
    {&MSG_CONFIRM_DELETE,
     "Selected file will be deleted. Continue?",
     "Soll die ausgewählte Datei gelöscht werden?",
     "선택된 파일을 삭제합니다. 계속하시겠습니까?"},
    {&MSG_ALREADY_RUNNING,
     "Already running! Shutdown and restart?",
     "Anwendung läuft bereits! Herunterfahren und neustarten?",
     "프로그램이 이미 실행중입니다. 재시작 하시겠습니까?"},
    {&MSG_CONFIRM_EXIT,
     "Application will be shutdown. Are you sure?",
     "Anwendung wird heruntergefahren. Sind Sie sicher?",
     "프로그램을 종료하시겠습니까?"},
    {&MSG_CONFIRM_FORMAT,
     "All data will be lost after execute format. Are you sure?",
     "Format verursacht Datenverlust. Sind Sie sicher?",
     "Format 하면 데이터를 잃게 됩니다. 계속하시겠습니까?"},
    {&MSG_SELECT_ITEM,
     "Select file or directory",
     "Datei oder Verzeichnis auswählen",
     "파일이나 폴더를 선택해야함"},
    {&MSG_NEED_FILE_NAME,
     "New file name must be given",
     "Neuen Dateinamen vergeben",
     "새 폴더 이름을 입력해야함"},
    {&MSG_INVALID_NAME_CHAR,
     "Invalid File Name Character.\n\\ / : * ? \" < > |",
     "Ungültiges Zeichen.\n\\ / : * ? \" < > |",
     "파일이름에 다음 문자가 올수 없습니다.\n\\ / : * ? \" < > |"},
    {&MSG_NEED_DIR_NAME,
     "New directory name must be given",
     "Neuen Ordnernamen geben",
     "새 폴더 이름을 입력해야함"},
    {&MSG_DISCONNECTED,
     "Receiver disconnected",
     "Receiver getrennt",
     "VeltraSTB 끊기"},
    {&MSG_CONNECTED_USB20,
     "Receiver connected[USB2.0]",
     "Receiver verbunden[USB2.0]",
     "VeltraSTB 연결[USB2.0]"},
    {&MSG_CONNECTED_USB11,
     "Receiver connected[USB1.1]",
     "Receiver verbunden[USB1.1]",
     "VeltraSTB 연결[USB1.1]"},
    {&MSG_UPLOAD_SUCCESS,
     "Upload success",
     "Upload erfolgreich",
     "Upload 성공"},
    {&MSG_DOWNLOAD_SUCCESS,
     "Download success",
     "Download erfolgreich",
     "Download 성공"},
    {&MSG_DELETE_FILE,
     "Delete file",
     "Lösche Datei",
     "파일 삭제"},
    {&MSG_DELETE_DIR,
     "Delete direcotry",
     "Lösche Verzeichnis",
     "폴더 삭제"},
    {&MSG_DELETED,
     "Delete",
     "Löschen",
     "삭제"},
    {&MSG_UPLOAD_THREAD_FAILED,
     "Could not create thread for upload",
     "Erstellung von Threads für Uploads nicht möglich",
     "Upload 스레드 생성 오류"},
    {&MSG_DOWNLOAD_THREAD_FAILED,
     "Could not create thread for download",
     "Erstellung von Threads für Downloads nicht möglich",
     "Download 쓰레드 생성 오류"},
    {&MSG_INVALID_DRIVE,
     "Invalid drive",
     "Ungültiges Laufwerk",
     "드라이브선택 오류"},
    {&MSG_UPLOAD_FAILED,
     "Upload failed",
     "Upload fehlgeschlagen",
     "업로드 오류"},
    {&MSG_DOWNLOAD_FAILED,
     "Download failed",
     "Download fehlgeschlagen",
     "다운로드 오류"},
    {&MSG_RECEIVER_LOST,
     "Receiver disconnected",
     "Receiver getrennt",
     "STB 연결 끊어짐"},
    {&MSG_INIT_FAILED,
     "Initialization of receiver failed! Restart receiver",
     "Initialisierung des Receivers misslungen! Bitte starten Sie den Receiver neu.",
     "Veltra STB 초기화 오류. STB 재시동!"},
    {&MSG_NAME_TOO_LONG,
     "File name is too long. Max length is ",
     "Datenname is zu lang. Max Länge beträgt ",
     "파일 이름 길이 오류. 최대 크기는 "},
    {&MSG_TOO_DEEP,
     "Further sub-directory is too deep",
     "Weiteres Unterverzeichnis ist nicht möglich",
     "하위 폴더 만들기 오류"},
    {&MSG_LIST_FAILED,
     "Get directory list failed",
     "Erkennung der Dateiinformationen fehlgeschlagen",
     "폴더 리스트 가져오기 오류"},
    {&MSG_DISK_INFO_FAILED,
     "Get disk information failed",
     "Laufwerkerkennung  fehlgeschlagen",
     "디스크정보 읽기 오류"},
    {&MSG_DELETE_FAILED,
     "Delete failed",
     "Löschen fehlgeschlagen",
     "삭제 오류"},
    {&MSG_FORMAT_FAILED,
     "Format failed",
     "Format fehlgeschlagen",
     "Format 오류"},
    {&MSG_RENAME_FAILED,
     "Rename failed",
     "Umbenennung fehlgeschlagen",
     "이름 바꾸기 오류"},
    {&MSG_MAKE_DIR_FAILED,
     "Make directory failed",
     "Verzeichniserstellung fehlgeschlagen",
     "새폴더 생성 오류"},
    {&MSG_CHANGE_DIR_FAILED,
     "Change directory failed",
     "Verzeichniswechsel fehlgeschlagen",
     "폴더 변경 오류"},
    {&MSG_END_COMM_FAILED,
     "End communication failed",
     "Ende der Übertragung ist fehlgeschlagen",
     "End Communication 오류"},
    {&MSG_START_COMM_FAILED,
     "Start communication failed",
     "Beginn der Übertragung ist fehlgeschlagen",
     "Start Communication 오류"},
};

// Only the rows of g_aCatalogue are counted. Adding or removing a row there requires changing
// CATALOGUE_SLOT_COUNT with it, while g_aAddedCatalogue is not checked.
static_assert(std::size(g_aCatalogue) == CATALOGUE_SLOT_COUNT,
              "every slot has exactly one row");

// Slots added to the original catalogue, one block per feature.
const CatalogueRow g_aAddedCatalogue[] = {
    // Keys and context menus of the panes: the Open item, Go to folder and
    // its refusals.
    {&MSG_MENU_OPEN, "Open", "Öffnen", "열기"},
    {&MSG_MENU_GOTO, "Go to folder...", "Gehe zu Ordner...", "폴더로 이동..."},
    {&MSG_GOTO_TITLE, "Go to folder", "Gehe zu Ordner", "폴더로 이동"},
    {&MSG_GOTO_LABEL, "Folder :", "Ordner :", "폴더 :"},
    {&MSG_GOTO_NO_FOLDER, "No such folder", "Diesen Ordner gibt es nicht", "그런 폴더가 없습니다"},
    {&MSG_GOTO_NOT_ABSOLUTE,
     "A receiver folder is an absolute path starting with /",
     "Ein Receiver-Ordner ist ein absoluter Pfad, der mit / beginnt",
     "STB 폴더는 /로 시작하는 절대 경로여야 합니다"},
    // Receiver names in the receiver's character set: the Preference
    // choice, its values, and a name the set cannot hold.
    {&MSG_RECEIVER_CHARSET_LABEL, "Receiver character set :", "Receiver-Zeichensatz :", "STB 문자 집합 :"},
    {&MSG_CHARSET_CP949, "Korean (CP949)", "Koreanisch (CP949)", "한국어 (CP949)"},
    {&MSG_CHARSET_CP1252, "Western European (Windows-1252)", "Westeuropäisch (Windows-1252)", "서유럽어 (Windows-1252)"},
    {&MSG_CHARSET_UTF8, "Unicode (UTF-8)", "Unicode (UTF-8)", "유니코드 (UTF-8)"},
    {&MSG_NAME_NOT_REPRESENTABLE,
     "The receiver's character set cannot hold this name; nothing was sent",
     "Der Zeichensatz des Receivers kann diesen Namen nicht darstellen; nichts wurde gesendet",
     "STB 문자 집합으로 나타낼 수 없는 이름이라 보내지 않았습니다"},
    // Replacing a receiver file without room for both copies.
    {&MSG_NO_ROOM_FOR_BOTH,
     "The receiver has no room for the new copy beside the old one. Delete the old file first? If the copy then fails, the old file is lost.",
     "Auf dem Receiver ist kein Platz für die neue Kopie neben der alten. Die alte Datei zuerst löschen? Scheitert die Kopie dann, ist die alte Datei verloren.",
     "STB에 기존 파일 옆에 새 복사본을 저장할 공간이 없습니다. 기존 파일을 먼저 삭제하시겠습니까? 그 후 복사에 실패하면 기존 파일은 잃게 됩니다."},
    // Names the receiver lists that cannot be used.
    {&MSG_NAME_AMBIGUOUS,
     "The receiver lists this name more than once; it was not touched",
     "Der Receiver führt diesen Namen mehrfach auf; er wurde nicht angetastet",
     "STB 목록에 이 이름이 두 번 이상 있어 처리하지 않았습니다"},
    // Pane safety: a folder on another file system left by a host tree
    // delete, a PC folder that cannot be read, a receiver row whose name is
    // not one entry.
    {&MSG_DELETE_LEFT_MOUNT,
     "Not deleted, another file system is mounted here",
     "Nicht gelöscht, hier ist ein anderes Dateisystem eingehängt",
     "삭제하지 않음, 다른 파일 시스템이 연결되어 있음"},
    {&MSG_FOLDER_UNREADABLE,
     "Cannot read directory",
     "Verzeichnis kann nicht gelesen werden",
     "폴더를 읽을 수 없음"},
    {&MSG_NOT_ONE_ENTRY,
     "Name is not a single entry, refused",
     "Name ist kein einzelner Eintrag, abgelehnt",
     "하나의 항목 이름이 아니므로 거부됨"},
    // Transfers a user can follow: the job's progress line, room on the
    // destination, NO TO ALL and the job's summary.
    {&MSG_RATE_OF, "%1 of %2", "%1 von %2", "%1 / %2"},
    {&MSG_RATE_LEFT, "%1 left", "noch %1", "%1 남음"},
    {&MSG_RATE_FILE, "file %1 of %2", "Datei %1 von %2", "파일 %1/%2"},
    {&MSG_NO_ROOM_RECEIVER,
     "The selection needs %1; the receiver has %2 free. Copy anyway?",
     "Die Auswahl braucht %1; der Receiver hat %2 frei. Trotzdem kopieren?",
     "선택한 항목에 %1이(가) 필요하지만 STB의 여유 공간은 %2입니다. 그래도 복사하시겠습니까?"},
    {&MSG_NO_ROOM_PC,
     "The selection needs %1; the PC folder has %2 free. Copy anyway?",
     "Die Auswahl braucht %1; der PC-Ordner hat %2 frei. Trotzdem kopieren?",
     "선택한 항목에 %1이(가) 필요하지만 PC 폴더의 여유 공간은 %2입니다. 그래도 복사하시겠습니까?"},
    {&MSG_BTN_NO_TO_ALL, "NO TO ALL", "Nein für alle", "모두 아니오"},
    {&MSG_JOB_SUMMARY,
     "Transfer done: %1 copied, %2 skipped, %3 failed, %4 in %5 (%6)",
     "Übertragung beendet: %1 kopiert, %2 übersprungen, %3 fehlgeschlagen, %4 in %5 (%6)",
     "전송 완료: %1개 복사, %2개 건너뜀, %3개 실패, %4, %5 (%6)"},
    // Drag and drop onto the panes: why a drop did nothing, and a drop of
    // files from several PC folders (%1 is their number).
    {&MSG_DROP_NOT_CONNECTED,
     "Not connected to the receiver; the drop was not copied",
     "Keine Verbindung zum Receiver; das Abgelegte wurde nicht kopiert",
     "STB에 연결되어 있지 않아 끌어 놓은 항목을 복사하지 않았습니다"},
    {&MSG_DROP_BUSY,
     "A transfer is running; the drop was not copied",
     "Eine Übertragung läuft; das Abgelegte wurde nicht kopiert",
     "전송 중이므로 끌어 놓은 항목을 복사하지 않았습니다"},
    {&MSG_DROP_NO_FILES,
     "The drop holds no files or folders of this PC",
     "Das Abgelegte enthält keine Dateien oder Ordner dieses PCs",
     "끌어 놓은 항목에 이 PC의 파일이나 폴더가 없습니다"},
    {&MSG_DROP_SEVERAL_FOLDERS,
     "The dropped files come from %1 PC folders; they are copied folder by folder",
     "Die abgelegten Dateien stammen aus %1 PC-Ordnern; sie werden Ordner für Ordner kopiert",
     "끌어 놓은 파일이 PC 폴더 %1개에서 왔으므로 폴더별로 복사합니다"},
    // Connect, when another program (quorvane-mount, quorvane-cli) holds the
    // receiver: said under the initialisation failure instead of the udev hint.
    {&MSG_RECEIVER_IN_USE,
     "The receiver is in use by another program (quorvane-mount or quorvane-cli); end it, then connect again",
     "Der Receiver wird von einem anderen Programm benutzt (quorvane-mount oder quorvane-cli); beenden Sie es und verbinden Sie dann erneut",
     "다른 프로그램(quorvane-mount 또는 quorvane-cli)이 STB를 사용 중입니다. 그 프로그램을 끝낸 후 다시 연결하십시오"},
};

// The menu bars. Each row is one entry; nDepth 0 starts a pop-up of the bar,
// depth 1 is an entry of that pop-up, depth 2 an entry of the sub-menu above
// it. All three languages share this structure and the command ids.
enum class ERowKind
{
    // Popup rows start a MenuPopup; BuildMenu maps the other three kinds one to one onto
    // EMenuKind.
    Popup,
    SubMenu,
    Item,
    Separator
};

// One menu row: its command id (0 for pop-ups, sub-menus and separators), its depth, and a caption
// per language.
struct MenuRow
{
    ERowKind eKind;
    int nDepth;
    int nId;
    const char* pEnglish;
    const char* pGerman;
    const char* pKorean;

    // Uses the same column rule as CatalogueRow::Text.
    const char* Text(int nColumn) const
    {
        switch (nColumn)
        {
        case LANGUAGE_GERMAN:
            return pGerman;
        case LANGUAGE_KOREAN:
            return pKorean;
        default:
            return pEnglish;
        }
    }
};

// Builds a separator row at the given depth, with id 0 and empty captions, as an
// EMenuKind::Separator entry expects.
constexpr MenuRow SEPARATOR(int nDepth)
{
    return {ERowKind::Separator, nDepth, 0, "", "", ""};
}

// Rows are read in order. Each row belongs to the pop-up started last, and a depth-2 row belongs
// to the sub-menu row before it, so moving a row changes where it ends up.
const MenuRow g_aMenuRows[] = {
    {ERowKind::Popup, 0, 0, "&File(&F)", "&Datei(&F)", "파일(&F)"},
    {ERowKind::Item, 1, IDM_CONNECT, "Connect(&C)", "Verbinden(&C)", "연결(&C)"},
    {ERowKind::Item, 1, IDM_DISCONNECT, "Disconnect(&D)", "Verbindung abbrechen(&D)", "끊기(&D)"},
    SEPARATOR(1),
    {ERowKind::Item, 1, IDM_FORMAT, "Format(&F)", "Format(&F)", "포맷(&F)"},
    {ERowKind::Item, 1, IDM_PREFERENCE, "Preference(&P)", "Präferenz(&P)", "환경설정(&P)"},
    {ERowKind::Item, 1, IDM_EXIT, "Exit(&X)", "Exit(&X)", "종료(&X)"},

    {ERowKind::Popup, 0, 0, "Tool(&T)", "Tool(&T)", "도구(&T)"},
    {ERowKind::SubMenu, 1, 0, "Host(&H)", "Host(&H)", "호스트(&H)"},
    {ERowKind::Item, 2, IDM_HOST_NEW_FOLDER, "New Folder(&N)", "Neuer Ordner(&N)", "새 폴더(&N)"},
    {ERowKind::Item, 2, IDM_HOST_RENAME, "Rename(&R)", "Umbennen(&R)", "이름 바꾸기(&R)"},
    {ERowKind::Item, 2, IDM_HOST_DELETE, "Delete(&D)", "Löschen(&D)", "삭제(&D)"},
    {ERowKind::Item, 2, IDM_HOST_REFRESH, "Refresh(&F)", "Aktualisieren(&F)", "새로 고침(&F)"},
    {ERowKind::SubMenu, 1, 0, "Device(&D)", "Device(&D)", "디바이스(&D)"},
    {ERowKind::Item, 2, IDM_DEVICE_NEW_FOLDER, "New Folder(&N)", "Neuer Ordner(&N)", "새 폴더(&N)"},
    {ERowKind::Item, 2, IDM_DEVICE_RENAME, "Rename(&R)", "Umbennen(&R)", "이름 바꾸기(&R)"},
    {ERowKind::Item, 2, IDM_DEVICE_DELETE, "Delete(&D)", "Löschen(&D)", "삭제(&D)"},
    {ERowKind::Item, 2, IDM_DEVICE_REFRESH, "Refresh(&F)", "Aktualisieren(&F)", "새로 고침(&F)"},
    SEPARATOR(1),
    {ERowKind::Item, 1, IDM_UPLOAD, "Upload(&U)", "Upload(&U)", "업로드(&U)"},
    {ERowKind::Item, 1, IDM_DOWNLOAD, "Download(&D)", "Download(&D)", "다운로드(&D)"},
    SEPARATOR(1),
    {ERowKind::Item, 1, IDM_CLEAR_STATUS, "Clear Status Message(&C)", "Statusanzeige schließen(&C)", "상태 메시지 지우기(&C)"},

    {ERowKind::Popup, 0, 0, "Help(&H)", "Hilfe(&H)", "도움말(&H)"},
    {ERowKind::Item, 1, IDM_ABOUT, "About(&A)", "Über(&A)", "프로그램정보(&A)"},
};

// Walks g_aMenuRows once. On this table, "&File" opens pop-up one with six entries. "Tool(&T)"
// opens pop-up two: "Host(&H)" becomes a sub-menu entry holding the four depth-2 rows after it,
// and "Device(&D)" does the same. These are followed by a separator, Upload, Download, a separator
// and Clear, seven top entries in all. "Help(&H)" holds only About.
std::vector<MenuPopup> BuildMenu(int nColumn)
{
    std::vector<MenuPopup> vecMenu;
    for (const MenuRow& row : g_aMenuRows)
    {
        if (row.eKind == ERowKind::Popup)
        {
            vecMenu.push_back(MenuPopup{row.Text(nColumn), {}});
            continue;
        }
        // A row that comes before any pop-up has nowhere to go and is dropped.
        if (vecMenu.empty())
            continue;  // not reached with the table above

        MenuEntry entry;
        entry.strText = row.Text(nColumn);
        entry.nId = row.nId;
        switch (row.eKind)
        {
        case ERowKind::SubMenu:
            entry.eKind = EMenuKind::SubMenu;
            break;
        case ERowKind::Separator:
            entry.eKind = EMenuKind::Separator;
            break;
        default:
            entry.eKind = EMenuKind::Item;
            break;
        }

        std::vector<MenuEntry>& vecTop = vecMenu.back().vecEntries;
        // A depth-2 row goes into the last top entry only when that entry is a sub-menu.
        // Otherwise, and for every depth below 2, it becomes a top entry. Depth 3 or more acts
        // like 2, so nesting stops at one level.
        if (row.nDepth >= 2 && !vecTop.empty() && vecTop.back().eKind == EMenuKind::SubMenu)
            vecTop.back().vecChildren.push_back(std::move(entry));
        else
            vecTop.push_back(std::move(entry));
    }
    return vecMenu;
}

}  // namespace

// Maps 1 and 2 to themselves and every other value, negatives included, to 0. MenuForLanguage
// relies on this to keep its array index within 0..2.
int NormaliseLanguage(int nLanguage)
{
    return (nLanguage == LANGUAGE_GERMAN || nLanguage == LANGUAGE_KOREAN) ? nLanguage
                                                                         : LANGUAGE_ENGLISH;
}

// Every row of both tables is written, so no slot keeps a text of the previous language, and
// repeated calls with the same index give the same texts.
void BuildCatalogue(int nLanguage)
{
    const int nColumn = NormaliseLanguage(nLanguage);
    for (const CatalogueRow& row : g_aCatalogue)
        *row.pSlot = row.Text(nColumn);
    for (const CatalogueRow& row : g_aAddedCatalogue)
        *row.pSlot = row.Text(nColumn);
}

// Returns pointers to the slot globals, the main table first and the added table after it. They
// stay valid for the life of the program, and the vector is reserved to the exact count.
std::vector<std::string*> CatalogueSlots()
{
    std::vector<std::string*> vecSlots;
    vecSlots.reserve(std::size(g_aCatalogue) + std::size(g_aAddedCatalogue));
    for (const CatalogueRow& row : g_aCatalogue)
        vecSlots.push_back(row.pSlot);
    for (const CatalogueRow& row : g_aAddedCatalogue)
        vecSlots.push_back(row.pSlot);
    return vecSlots;
}

// Reads g_nLanguage at the moment of the call. Called before the setting is loaded, it fills
// English, the initial value.
void BuildCatalogue()
{
    BuildCatalogue(g_nLanguage);
}

// The first call builds all three menus together, whatever language it asks for; later calls only
// index the array.
const std::vector<MenuPopup>& MenuForLanguage(int nLanguage)
{
    // Built once per language on first use; function-local statics are
    // initialised thread-safely.
    static const std::array<std::vector<MenuPopup>, 3> s_aMenus = {
        BuildMenu(LANGUAGE_ENGLISH), BuildMenu(LANGUAGE_GERMAN), BuildMenu(LANGUAGE_KOREAN)};
    // The array is built in English, German, Korean order, matching indices 0, 1, 2, so the
    // normalised language picks its menu directly; 9 gives index 0, English.
    return s_aMenus[static_cast<std::size_t>(NormaliseLanguage(nLanguage))];
}

// Language 1 gives 182, 2 gives 181, and anything else 130, after the same normalisation used for
// the menus and the catalogue.
int MenuResourceId(int nLanguage)
{
    switch (NormaliseLanguage(nLanguage))
    {
    case LANGUAGE_GERMAN:
        return IDR_MENU_GERMAN;
    case LANGUAGE_KOREAN:
        return IDR_MENU_KOREAN;
    default:
        return IDR_MENU_ENGLISH;
    }
}
