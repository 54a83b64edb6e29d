#pragma once
// Calls that the start-up and the main window make into the printing, photo-source and
// guide subsystems, declared here so that start-up needs none of their headers.

class QWidget;

// Writes the supported-camera list for the camera library.
void SetSupportedCameras();
// Loads the stored printer mode (PrntrIni.STR).
void LoadPrinterSettings();
// Removes the temporary files that rewrites of the program's own files (the record files of
// the program folder and its Photos folder, the camera download file, the settings store and
// the registry hives) left behind when the program was ended during one.
void RemoveLeftoverTemporaryFiles();
// The guide prompt frmTutorial, modal over the main window.
void ShowGuidePrompt(QWidget* owner);
// Prints the period report shown in frmCounterAnnualReport.
void PrintAnualReport(QWidget* reportWindow);
