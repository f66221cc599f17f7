#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumora {

// The text pane's font list: the installed faces, named as the text layer names them, minus
// the faces whose display name the print service excludes ("NGFONTS"). The exclusion query runs
// on a worker thread with a time-out; the list is built once, when the reply arrives or the
// time-out passes, or at its first use if that comes earlier, and never again in the run.
//
// A face is opened only when its entry is first drawn in its own face, reduced until it fits
// the row; the crash marker of the configuration store ("FontCombobox": "Invalid",
// "ErrorFontName") is set around that opening. A marker found set when the list is built means
// the last run ended while a face was opened: the list is then drawn in the plain system font.
class LORFontList {
public:
    struct Face {
        QString fontName;    // the name the text layer resolves ("AppMenuFontFamily")
        QString displayName; // shown in the list and compared with the exclusions
        QString family;
        QString style;
    };
    struct Entry {
        QString fontName;
        QString displayName;
        QString family;
        QString style;
        double pointSize = 0; // the fitted size of its own face; 0 until first drawn
    };
    using FaceSource = std::function<std::vector<Face>()>;
    // Runs on a worker thread.
    using ExclusionSource = std::function<QStringList()>;

    LORFontList(FaceSource faces, ExclusionSource exclusions, std::chrono::milliseconds timeout,
                QString japaneseFontName);
    ~LORFontList();

    // The list of the run: installed faces and the service's exclusions; its query starts at the
    // first call.
    static std::shared_ptr<LORFontList> installed();

    // Starts the exclusion query and arms the time-out (main thread; once).
    void start();
    // While held, a build the query's reply or its time-out would run waits for the release
    // (main thread); entries() still builds at once. A start holds it until the book's first frame.
    static void holdQueuedBuilds(bool hold);
    // Builds now when not built yet, waiting for the query at most until its time-out.
    const std::vector<Entry>& entries();
    bool isBuilt() const { return built_; }
    bool plainMode() const { return plainMode_; }
    // The entry of the font the system draws Japanese text with, else 0; -1 for an empty list.
    int initialIndex() { entries(); return entries_.empty() ? -1 : initialIndex_; }
    // The entry whose font name is `fontName`, -1 when none.
    int indexOfFontName(const QString& fontName);
    // Builds are counted (a second one never happens).
    int buildCount() const { return buildCount_; }
    // Called on the main thread once the list is built.
    void setBuiltHandler(std::function<void()> handler) { builtHandler_ = std::move(handler); }

    // The point size from 12 down (at least 1) at which twice the face's ascender, or its
    // descender when larger, fits the limit height; computed once per entry, with the marker
    // set while the face is open.
    double fittedPointSize(int index, double limitHeight);
    using Metrics = std::function<std::pair<double, double>(const Entry&, double pointSize)>;
    void setMetricsForTesting(Metrics metrics) { metrics_ = std::move(metrics); }

    // --- the service's exclusions ---
    // The "item" texts of the first "check" of an "ngfonts" reply, unchanged; empty for anything
    // else.
    static QStringList ngFontsFromReply(const QByteArray& body);
    // The query address from the system settings and the application version.
    static QString ngFontsUrl();
    // The excluded names from the service; empty on any failure.
    static QStringList getNgFontsArray(const QString& url);
    // The installed faces, named as the text layer resolves them.
    static std::vector<Face> installedFaces();

private:
    struct Query;
    void build();

    FaceSource faces_;
    ExclusionSource exclusions_;
    std::chrono::milliseconds timeout_;
    QString japaneseFontName_;
    std::shared_ptr<Query> query_;
    std::chrono::steady_clock::time_point started_;
    bool built_ = false;
    bool plainMode_ = false;
    int buildCount_ = 0;
    int initialIndex_ = 0;
    std::vector<Entry> entries_;
    Metrics metrics_;
    std::function<void()> builtHandler_;
    std::shared_ptr<bool> alive_;
};

} // namespace lumora
