#pragma once

#include "content/library/ExpansionContent.h"
#include "content/library/PackArchive.h"
#include "content/library/ZipSuccessComponent.h"
#include "core/JobPool.h"
#include <atomic>

/** The scrolling view of sound-pack tiles: tells its listeners which pack was clicked
    and when the list changed, and runs the zip and unzip jobs on its worker, showing the
    job's progress on the tile concerned. One job runs at a time; a request made while one
    runs is refused with a message and changes no tile. */
class ExpansionList : public juce::Viewport,
                      public juce::Button::Listener,
                      public ImageDropButton::FileListener,
                      public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void expansionClicked (const juce::String& packName) = 0;
        virtual void expansionListChanged() = 0;
    };

    /** The background job: packs or installs an archive on its own one-thread pool. It
        reports back only on the message thread (an asynchronous update), through an
        owner link that the list clears before the job is torn down. */
    class FileThread : public calvet::PoolJob,
                       private juce::AsyncUpdater
    {
    public:
        enum Mode : juce::uint8 { zipMode = 0, unzipMode = 1 };

        FileThread();
        ~FileThread() override;

        void setExpansionsRoot (const juce::File& root) { expansionsRoot = root; }
        const juce::File& getExpansionsRoot() const noexcept { return expansionsRoot; }
        void setOwner (ExpansionList* newOwner) noexcept { owner.store (newOwner); }
        void setProgress (std::atomic<double>* value) noexcept { progress = value; }
        void setLimits (const PackArchive::Limits& newLimits) { limits = newLimits; }

        /** True while a job is queued or running. */
        bool isBusy();
        /** Starts a job, or refuses (false) while one is queued or running. A job that no
            thread could take (the system refused one, or memory ran short) is reported as a
            failed one, as every job's outcome is, and the next launch tries again. */
        bool launch (const juce::File& archive, Mode mode, const juce::String& packName);
        /** Waits for a running job to end, at most timeoutMs (tests). */
        bool waitUntilIdle (int timeoutMs);
        /** True from the end of a job until its outcome has been handed to the page on the
            message thread: a job that has left the pool may not be shown yet. */
        bool hasOutcomeToShow() const;

        void run() override;

        /** For tests: called at every stop check of a job (between entries, and between reads
            of one), on the worker's thread. Set while no job runs. */
        void setStopCheckHook (std::function<void()> hook) { stopCheckHook = std::move (hook); }

    private:
        void handleAsyncUpdate() override;
        /** "Installing "<archive>"" or "Packing "<pack>"", for the messages about the job. */
        juce::String describeJob() const;
        /** Hands the outcome to the owner on the message thread. */
        void report (const juce::Result& result, const juce::File& written);

        juce::File expansionsRoot;
        std::atomic<ExpansionList*> owner { nullptr };
        juce::String packName;
        Mode mode = zipMode;
        std::atomic<double>* progress = nullptr;
        juce::File archive;
        PackArchive::Limits limits;
        std::function<void()> stopCheckHook;

        juce::CriticalSection outcomeLock;
        juce::Result outcome { juce::Result::ok() };
        Mode outcomeMode = zipMode;
        juce::File outcomeArchive;
        bool hasOutcome = false;

        calvet::JobPool pool { "Sound pack worker", 1 };
    };

    ExpansionList();
    ~ExpansionList() override;

    ExpansionContent& getContent() noexcept { return *content; }
    FileThread& getWorker() noexcept { return worker; }
    std::atomic<double>& getProgressValue() noexcept { return progress; }
    ImageDropButton* getProgressTile() const noexcept { return progressTile; }
    ZipSuccessComponent* getSuccessScreen() const noexcept { return successScreen.get(); }

    void addListener (Listener* listener);
    /** Shows a failure in one message; tests replace it. */
    std::function<void (const juce::String& message)> showMessage;

    void refresh (bool addTile);
    void buttonClicked (juce::Button* button) override;
    void fileDropped (const juce::String& archivePath) override;
    void zipRequested (const juce::String& packName, ImageDropButton* tile) override;
    void timerCallback() override;

    /** Lays the success screen over the editor that holds this list (or the top-level
        component when there is none). */
    void showZipSuccess (const juce::File& archive);

private:
    void jobFinished (FileThread::Mode mode, const juce::Result& result, const juce::File& archive);
    bool refuseWhileBusy();

    std::unique_ptr<ZipSuccessComponent> successScreen;
    juce::Component::SafePointer<ImageDropButton> progressTile;
    std::atomic<double> progress { 0.0 };
    FileThread worker;
    ExpansionContent* content = nullptr;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionList)
};
