// The file and folder dialogs as the kernel reaches them, with the platform's panels
// replaced by recorders: the open panel for several items is asked for files and
// folders as the types say, and the kernel's own dialogs pass through the editor's
// entry points to the panels with their prompt, types and starting folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_panels.h"
#include "ruv/dialogs.h"
#include "ruv/jdialog_ask.h"
#include "ruv/path.h"

namespace {

struct Asked {
    std::string title;
    short folder = 0;
    long count = -1;
    long flags = -1;
    long choosefolder = -1;
};
Asked g_asked;

// The panels answer cancelled and remember what they were asked.
class RecordedPanels {
public:
    RecordedPanels() : saved_(dialog_panels())
    {
        g_asked = {};
        DialogPanels &p = dialog_panels();
        p.openfile = [](const char *title, short folder, char *, short *, long *, const long *, long count,
                        long choosefolder) -> short {
            g_asked = {title, folder, count, -1, choosefolder};
            return 1;
        };
        p.openmultiple = [](const char *title, short folder, struct _linklist **, const long *, long count,
                            long flags) -> short {
            g_asked = {title, folder, count, flags, -1};
            return 1;
        };
        jdialog_installprovider();
    }
    // The test programs run without a provider.
    ~RecordedPanels()
    {
        dialog_setprovider(nullptr);
        dialog_panels() = saved_;
    }

private:
    DialogPanels saved_;
};

}  // namespace

TEST(JDialogFiles, TheMultipleItemPanelAsksForFilesAndFoldersAsTheTypesSay)
{
    RecordedPanels panels;
    const long text = RUV_FOURCC('T', 'E', 'X', 'T');
    struct Case {
        std::vector<long> types;
        long flags;
    };
    const Case cases[] = {
        {{}, 5},
        {{text}, 1},
        {{FILETYPE_FOLDER}, 2},
        {{text, FILETYPE_FOLDER}, 3},
    };
    for (const Case &c : cases) {
        struct _linklist *list = reinterpret_cast<struct _linklist *>(1);
        EXPECT_EQ(jdialog_open_dialog_multi(&list, 3, c.types.data(), (long)c.types.size()), 1);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(g_asked.flags, c.flags) << c.types.size() << " types";
        EXPECT_EQ(g_asked.folder, 3);
    }
    // Never suppressed.
    dialog_setsuppress(1);
    g_asked = {};
    struct _linklist *list = nullptr;
    jdialog_open_dialog_multi(&list, 0, nullptr, 0);
    EXPECT_EQ(g_asked.flags, 5);
    dialog_setsuppress(0);
}

TEST(JDialogFiles, TheKernelsDialogsPassThroughTheEntryPointsToThePanels)
{
    RecordedPanels panels;
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[] = {RUV_FOURCC('J', 'S', 'O', 'N')};
    open_promptset("Pick one");
    EXPECT_NE(open_dialog(name, &path, &type, types, 1), 0) << "cancelled";
    EXPECT_EQ(g_asked.title, "Pick one");
    EXPECT_EQ(g_asked.count, 1);
    EXPECT_EQ(g_asked.choosefolder, 0);
    EXPECT_NE(getfolder(&path), 0);
    EXPECT_EQ(g_asked.choosefolder, 1);
}
