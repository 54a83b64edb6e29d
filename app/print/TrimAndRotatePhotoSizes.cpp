// The Options menu's photo-format editor and the format list it refills.

#include "workspace/TrimAndRotate.h"

#include "workspace/frmMain.h"
#include "workspace/frmPhotoFormats.h"

#include "ui/Windows.h"

void TrimAndRotate::mnuOptionsPhotoSizes_Click()
{
    // The list's own handler runs under the raised flag; the flag goes down on every way out.
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    };
    ShowErrors([&] {
        const std::size_t countBefore = gPhotoFormats.size();
        const int indexBefore = PhSizeCmb->currentIndex();
        frmPhotoFormats editor;
        editor.Form_Load();
        ui::ShowModal(&editor, gFrmMain ? static_cast<QWidget*>(gFrmMain) : window());
        if (editor.Cancel) return;

        {
            WorkspaceBusy = true;
            Busy busy{WorkspaceBusy};
            PhSizeCmb->blockSignals(true);
            PhSizeCmb->clear();
            for (const PhotoFormatRecord& f : gPhotoFormats) PhSizeCmb->addItem(f.Name.trimmed());
            PhSizeCmb->blockSignals(false);
            PhSizeCmb->setFocus();
            // A new format is selected, after a deletion the first one, else the same place.
            const std::size_t countAfter = gPhotoFormats.size();
            int chosen = countAfter > countBefore ? int(countAfter) - 1 : countAfter < countBefore ? 0 : indexBefore;
            if (chosen < 0 || chosen >= PhSizeCmb->count()) chosen = 0;
            if (PhSizeCmb->currentIndex() == chosen)
                PhSizeCmb_Click();
            else
                PhSizeCmb->setCurrentIndex(chosen);
        }
        // The photo is framed for the chosen format, as when the list loses the focus.
        PhSizeCmb_Click();
    });
}
