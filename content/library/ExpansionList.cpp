/*
 * Shows the tile grid, takes a drop or zip request from a tile to a background job and brings the
 * outcome back to the page. fileDropped and zipRequested check the request, reset the progress,
 * start the timer and launch the worker. run does the archive work on the pool's thread and shares
 * its state through the atomic progress and the outcome kept under outcomeLock. A 100 ms timer
 * copies the progress to the tile, and handleAsyncUpdate passes the outcome to jobFinished on the
 * message thread.
 */
#include "content/library/ExpansionList.h"
#include "content/library/PackName.h"
#include "gui/frame/VardexAudioProcessorEditor.h"

//==============================================================================
ExpansionList::FileThread::FileThread() : calvet::PoolJob ("Expansion thread") {}

ExpansionList::FileThread::~FileThread()
{
    // Asks a running job to stop (it checks between entries) and waits for it, however long
    // a busy machine takes, so the request it reads stays valid to the end.
    pool.removeAllJobs (true);
    // Must come after the pool is emptied: a job still running could trigger another update once
    // the pending one was cancelled.
    cancelPendingUpdate();
}

bool ExpansionList::FileThread::isBusy()
{
    return pool.contains (this);
}

bool ExpansionList::FileThread::launch (const juce::File& archiveFile, Mode newMode, const juce::String& name)
{
    if (isBusy())
        return false;

    // The job reads these three fields without a lock. That holds because launch alone writes
    // them, and only while the pool does not contain the job.
    archive = archiveFile;
    mode = newMode;
    packName = name;
    if (! pool.addJob (this, false))
        report (juce::Result::fail (describeJob() + " could not be started (the computer may be short of memory or threads)."), {});
    return true;
}

juce::String ExpansionList::FileThread::describeJob() const
{
    return mode == unzipMode ? "Installing \"" + archive.getFileName() + "\""
                             : "Packing \"" + packName + "\"";
}

// Runs on the pool's thread, or on the caller's when launch could not start the job. With no
// owner, or once the job has been asked to stop, the outcome is stored but no update is triggered.
void ExpansionList::FileThread::report (const juce::Result& result, const juce::File& written)
{
    {
        const juce::ScopedLock sl (outcomeLock);
        outcome = result;
        outcomeMode = mode;
        outcomeArchive = written;
        hasOutcome = true;
    }

    if (owner.load() != nullptr && ! shouldExit())
        triggerAsyncUpdate();
}

bool ExpansionList::FileThread::waitUntilIdle (int timeoutMs)
{
    return pool.waitForJobToFinish (this, timeoutMs);
}

bool ExpansionList::FileThread::hasOutcomeToShow() const
{
    const juce::ScopedLock sl (outcomeLock);
    return hasOutcome;
}

void ExpansionList::FileThread::run()
{
    // Used when no progress target has been set, so the archive calls still get a valid reference.
    std::atomic<double> spare { 0.0 };
    auto& value = progress != nullptr ? *progress : spare;

    if (shouldExit())
    {
        value.store (1.0);
        return;
    }

    const PackArchive::StopCheck stop = [this]
    {
        if (stopCheckHook)
            stopCheckHook();
        return shouldExit();
    };
    juce::File written;
    juce::Result result = juce::Result::ok();
    // A job that throws (memory running out, say) ends as one that failed: the tile stops
    // waiting and the user is told, and whatever it had written stays as a stopped job leaves it.
    try
    {
        if (mode == unzipMode)
        {
            result = PackArchive::unzipArchive (expansionsRoot, archive, value, stop, limits);
        }
        else
        {
            result = PackArchive::zipPack (expansionsRoot, packName, value, stop);
            // Set whatever the result was; jobFinished uses the path only when the zip succeeded.
            written = PackArchive::archiveFor (expansionsRoot, packName);
        }
    }
    catch (...)
    {
        result = juce::Result::fail (describeJob() + " stopped on an error (the computer may be short of memory) and could not be finished.");
    }

    report (result, written);
}

void ExpansionList::FileThread::handleAsyncUpdate()
{
    juce::Result result = juce::Result::ok();
    Mode finishedMode;
    juce::File finishedArchive;
    {
        const juce::ScopedLock sl (outcomeLock);
        if (! hasOutcome)
            return;
        // Cleared under the same lock as the copy, so an outcome is handed on once. jobFinished
        // runs after the lock is released, so a slow refresh cannot hold up a worker in report.
        hasOutcome = false;
        result = outcome;
        finishedMode = outcomeMode;
        finishedArchive = outcomeArchive;
    }

    // Set before jobFinished, whose call to timerCallback then takes the finished branch even if
    // the job failed halfway.
    if (progress != nullptr)
        progress->store (1.0);

    if (auto* list = owner.load())
        list->jobFinished (finishedMode, result, finishedArchive);
}

//==============================================================================
ExpansionList::ExpansionList() : juce::Viewport (juce::String())
{
    showMessage = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Sound packs"), message);
    };
    setScrollBarThickness (20);
    content = new ExpansionContent();
    setViewedComponent (content, true);
}

ExpansionList::~ExpansionList()
{
    // A job that ends from here on triggers no update. The worker is declared after progress and
    // so is destroyed before it: its destructor waits for the job while the value the job writes
    // to still exists.
    worker.setOwner (nullptr);
    listeners.clear();
    stopTimer();
}

void ExpansionList::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ExpansionList::refresh (bool addTile)
{
    content->refresh (addTile);
    content->addListeners (this, this);
    content->repaint();

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->expansionListChanged();
}

void ExpansionList::buttonClicked (juce::Button* button)
{
    // An index without an image path gives an empty name, and the listeners are called all the
    // same.
    const int index = content->indexOfTile (button);
    const auto& images = content->getTileImages();
    const auto name = index >= 0 && index < images.size() ? ExpansionContent::packNameOf (images[index]) : juce::String();

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->expansionClicked (name);
}

bool ExpansionList::refuseWhileBusy()
{
    if (! worker.isBusy())
        return false;
    if (showMessage)
        showMessage (TRANS ("A sound pack is being packed or installed. Try again when it has finished."));
    return true;
}

void ExpansionList::fileDropped (const juce::String& archivePath)
{
    const juce::File archive (archivePath);
    const auto name = ExpansionContent::packNameOf (archive);

    // An archive named like a listed pack, ignoring case, is passed over without a message:
    // "bass.zip" does nothing while a pack "Bass" is shown.
    for (const auto& image : content->getTileImages())
        if (ExpansionContent::packNameOf (image).equalsIgnoreCase (name))
            return;

    if (refuseWhileBusy())
        return;

    if (! PackName::isValidPackName (name))
    {
        if (showMessage)
            showMessage ("\"" + archive.getFileName() + "\" " + TRANS ("is not named like a sound pack and was not installed."));
        return;
    }

    auto* tile = new ImageDropButton();
    content->addExpansionTile (name, tile);
    progressTile = tile;
    tile->setProgress (0.0);
    // A finished job leaves 1.0 here, which would make the first timer tick end the new one.
    // Resetting it after the launch could overwrite the new job's own progress.
    progress.store (0.0);
    startTimer (100);
    worker.launch (archive, FileThread::unzipMode, {});
}

void ExpansionList::zipRequested (const juce::String& packName, ImageDropButton* tile)
{
    if (refuseWhileBusy())
        return;

    progress.store (0.0);
    progressTile = tile;
    if (tile != nullptr)
        tile->setProgress (0.0);
    startTimer (100);
    worker.launch ({}, FileThread::zipMode, packName);
}

void ExpansionList::timerCallback()
{
    const double p = progress.load();
    if (p >= 1.0)
    {
        stopTimer();
        if (progressTile != nullptr)
        {
            progressTile->setProgress (1.0);
            progressTile->repaint();
        }
        progressTile = nullptr;
        repaint();
    }
    else if (progressTile != nullptr)
    {
        progressTile->setProgress (p);
        progressTile->repaint();
    }
}

void ExpansionList::jobFinished (FileThread::Mode mode, const juce::Result& result, const juce::File& archive)
{
    // Done after a failed install too, so that the placeholder goes away if no pack folder was
    // made.
    if (mode == FileThread::unzipMode)
        refresh (false);
    else if (result.wasOk())
        showZipSuccess (archive);

    // Ends the progress display now, not at the next tick. The refresh may have deleted the
    // placeholder; progressTile is then null, which timerCallback checks.
    timerCallback();

    if (result.failed() && showMessage)
        showMessage (result.getErrorMessage());
}

void ExpansionList::showZipSuccess (const juce::File& archive)
{
    juce::Component* host = findParentComponentOfClass<VardexAudioProcessorEditor>();
    if (host == nullptr)
        host = getTopLevelComponent();
    if (host == nullptr)
        return;

    // Assigning deletes an earlier success screen, which takes itself out of its parent.
    successScreen = std::make_unique<ZipSuccessComponent> (archive);
    host->addAndMakeVisible (successScreen.get());
    successScreen->setBounds (host->getLocalBounds());
    successScreen->toFront (false);
}
