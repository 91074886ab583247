// The tray-menu window: the start-up checks and the two tray menus.
#include "shell/start_form.h"

#include "localisation/language.h"
#include "online/my_explorer.h"
#include "platform/base/log.h"
#include "shell/main_form.h"
#include "shell/splash.h"

namespace vantry {

// Records the picture and resource for a menu position without touching any menu item. Apply
// copies them later, and a second call for the same position replaces the first.
void MenuPictures::SetPicture(int position, const PictureHolder& source) {
    pending_[position] = Source{source.picture(), source.resource};
}

// Walks every control and copies a pending picture onto each menu item whose position has one.
// Positions with no matching item are ignored, and the pending entries stay in place, so calling
// this again reapplies them.
void MenuPictures::Apply() {
    for (Control* c : form_.controls()) {
        if (c->kind() != Kind::MenuItem) continue;
        auto* item = static_cast<MenuItem*>(c);
        if (auto it = pending_.find(item->position); it != pending_.end()) {
            item->picture = it->second.picture;
            item->resource = it->second.resource;
        }
    }
}

StartForm::StartForm(App& app) : Form(app, kName) {
    design("START FORM", 1800, 1200);
    toolWindow = true;

    // Design captions; the caption table replaces all but Plugins and the separators.
    const std::pair<MenuItem*, const char*> items[] = {
        {&Main_Downld, "&Download"},       {&Main_Cfg, "&Directory immagini"},
        {&Ext_Images, "Immagini esterne"}, {&Options, "Opzioni"},
        {&Plugins, "&Plugins"},            {&trayBlank0, "-"},
        {&Go_Explorer, "E&xplorer interno..."}, {&Go_Uploader, "Vantry &Uploader"},
        {&Go_News, "Ultime &novit\xC3\xA1"},    {&tray_Blank1, "-"},
        {&tray_Random, "Applica sfondo a &caso"}, {&tray_Blank2, "-"},
        {&HideMenu, "&Annulla"},           {&tray_Close, "&Chiudi Vantry"},
        {&CompactMenu_Cancel, "Annulla"},  {&CompactMenu_Close, "&Chiudi Vantry"},
    };
    // Sets every caption in the table above, including the separators' "-", onto its item.
    for (auto& [item, caption] : items) item->cap(caption);
    Tray_Main.cap("Tray");
    CompactMenu.cap("Close");

    // Positions count every menu entry, menus included, from 1.
    int position = 1;
    // Numbers Tray_Main 1, then its items, then CompactMenu and its items, continuing the count.
    // If controls() yields the tray items in the caption table's order, Main_Downld gets 2 and
    // tray_Close 15. Those are the positions Form_Load gives the download and exit pictures, so
    // adding or moving an item shifts every later position.
    for (Menu* menu : {&Tray_Main, &CompactMenu}) {
        menu->position = position++;
        // Scans all controls once per menu and keeps only the items whose parent is that menu, in
        // controls() order.
        for (Control* c : controls())
            if (c->kind() == Kind::MenuItem && c->parent() == menu) {
                auto* item = static_cast<MenuItem*>(c);
                item->position = position++;
                menu->items.push_back(item);
            }
    }

    // The menu shows the pictures of the main window's buttons for the same commands, and an
    // exit picture beside the item that ends the program.
    Picture1.resource = "download";
    Picture2.resource = "pictures";
    Picture4.resource = "gallery";
    Picture5.resource = "random";
    Picture7.resource = "exit";
    // All seven boxes only hold resources for the menu and stay hidden. Picture3 and Picture6 get
    // no resource and are never passed to SetPicture.
    for (PictureBox* p : {&Picture1, &Picture2, &Picture3, &Picture4, &Picture5, &Picture6, &Picture7})
        p->pos(0, 0, 180, 180).hidden();

    Main_Downld.Click = [this] { Main_Downld_Click(); };
    Main_Cfg.Click = [this] { Main_Cfg_Click(); };
    Ext_Images.Click = [this] { Open_External_Images(); };
    Options.Click = [this] { Options_Click(); };
    Plugins.Click = [this] { Plugins_Click(); };
    Go_Explorer.Click = [this] { Go_Explorer_Click(); };
    Go_Uploader.Click = [this] { Go_Uploader_Click(); };
    Go_News.Click = [this] { Go_News_Click(); };
    tray_Random.Click = [this] { tray_Random_Click(); };
    HideMenu.Click = [this] { HideMenu_Click(); };
    tray_Close.Click = [this] { tray_Close_Click(); };
    CompactMenu_Cancel.Click = [this] { CompactMenu_Cancel_Click(); };
    CompactMenu_Close.Click = [this] { CompactMenu_Close_Click(); };
}

// Calls OSVersion only for what it does on the way, which on Windows XP is initialising the common
// controls. The returned name is discarded.
void StartForm::Form_Load() {
    Main& main = app().form<Main>();
    OSVersion();
    bool running = false;
    try {
        running = app().system().anotherInstanceRunning();
    } catch (const vb::Error& e) {
        // Running unlocked would let a second copy run beside this one: this one ends, saying why.
        app().log().log(e.what());
        // The error's text is both logged and shown before the program ends with code 1.
        app().dialogs().MsgBox(e.what(), kFatal, "Vantry");
        app().end(1);
    }
    if (running) numberedMessage(app(), 104, kFatal);  // ends the program
    // Hides the main window so the program starts with only the tray menus available.
    main.Hide();
    WinMenu1.SetPicture(2, Picture1);
    WinMenu1.SetPicture(3, Picture2);
    WinMenu1.SetPicture(8, Picture4);
    WinMenu1.SetPicture(12, Picture5);
    WinMenu1.SetPicture(15, Picture7);
    // Apply runs once, after every SetPicture, so all five pictures reach their items together.
    WinMenu1.Apply();
    // The splash shows only when START.1ST is absent. When the file exists, the language chooser
    // is shown instead and the news panel is hidden.
    if (!app().fs().fileExists("START.1ST")) {
        app().form<Splash>().Show();
    } else {
        // First start: the language chooser takes over.
        app().touch("Language").Show();
        main.News.setVisible(false);
    }
    Hide();
}

// Platform id 2 marks the NT line. For example, major 4, platform 1 and minor 10 give "Windows
// 98". Major 5 with a minor above 1 returns an empty string, and any major outside 3 to 5 returns
// "Unknown Windows Version".
std::string StartForm::OSVersion() {
    const VersionInfo v = app().system().version();
    switch (v.major) {
        case 3: return v.platformId == 2 ? "Windows NT 3.x" : "Windows 3.x";
        case 4:
            if (v.platformId == 2) return "Windows NT 4.0";
            return v.minor == 0 ? "Windows 95" : "Windows 98";
        case 5:
            if (v.minor == 0) return "Windows 2000";
            if (v.minor == 1) {
                InitCommonControlsVB();
                return "Windows XP";
            }
            return "";
        default: return "Unknown Windows Version";
    }
}

// Returns false when the system reports a failure or throws a vb Error. Any other exception passes
// through.
bool StartForm::InitCommonControlsVB() {
    bool ok = true;
    try {
        ok = app().system().initCommonControls();
    } catch (const Error&) {
        ok = false;
    }
    return ok;
}

void StartForm::Open_External_Images() {
    Main& main = app().form<Main>();
    main.Hide();
    // Hides the main window first, then runs the same handler as the main window's third section
    // button.
    main.CoolButton3_Click();
}

void StartForm::Main_Downld_Click() {
    Main& main = app().form<Main>();
    main.Show();
    main.setWindowState(WindowState::Normal);
}

void StartForm::Main_Cfg_Click() {
    Main& main = app().form<Main>();
    main.setWindowState(WindowState::Normal);
    main.Show();
    // Restores the window, shows it, and then rebuilds the picture list so it reflects the folder
    // as it is now.
    main.ImageFolder_Refresh();
}

namespace {
// Makes the folder held in txt_InitDir the current drive and directory. The drive is taken from
// the text's first character and changed first, then the directory.
void toProgramFolder(App& app, const Main& main) {
    app.fs().ChDrive(main.txt_InitDir.Text().substr(0, 1));
    app.fs().ChDir(main.txt_InitDir.Text());
}
}  // namespace

void StartForm::Options_Click() {
    Main& main = app().form<Main>();
    toProgramFolder(app(), main);
    main.showSection(main.Panel_Options);
    main.Show();
    main.setWindowState(WindowState::Normal);
}

void StartForm::Plugins_Click() {
    Main& main = app().form<Main>();
    toProgramFolder(app(), main);
    main.showSection(main.Panel_Plugins);
    // Detects both companions each time, before the panel is shown.
    main.Check_SURPLEX();
    main.Check_Kestrin();
    main.Show();
    main.setWindowState(WindowState::Normal);
}

void StartForm::Go_Explorer_Click() { app().form<Main>().Start_Pelloria(); }

void StartForm::Go_Uploader_Click() {
    MyExplorer& explorer = app().form<MyExplorer>();
    explorer.Show();
    const Hosts h = explorer.hosts();
    explorer.WebBrowser1.Navigate(h.galleryAddress("/utils/halden/index.php"));
    explorer.WebBrowser2.Navigate(h.galleryAddress("/pelloria/gallery/counter.php"));
}

void StartForm::Go_News_Click() {
    MyExplorer* explorer = nullptr;
    // Each step runs through vb::resume separately. Unless the first step stored the form,
    // explorer stays null and both navigations are skipped.
    vb::resume([&] {
        explorer = &app().form<MyExplorer>();
        explorer->Show();
    });
    if (!explorer) return;
    const Hosts h = explorer->hosts();
    vb::resume([&] { explorer->WebBrowser1.Navigate(h.siteAddress("/forum/viewforum.php?f=17")); });
    vb::resume([&] { explorer->WebBrowser2.Navigate(h.galleryAddress("/pelloria/gallery/counter.php")); });
}

void StartForm::tray_Random_Click() { app().form<Main>().Put_Wallpaper_Random(); }

void StartForm::tray_Close_Click() {
    Main& main = app().form<Main>();
    // Only this close removes the tray icon before closing. The compact menu's close calls
    // Close_Program directly.
    main.WinTray1.RemoveIcon();
    main.Close_Program();
}

void StartForm::CompactMenu_Close_Click() { app().form<Main>().Close_Program(); }

}  // namespace vantry
