#pragma once
// Measured-data files (*.kxd), the CSV export and the Save Data window
// frmSaveData.

#include <string>

namespace kx {

struct App;

void cmdSave_Click(App& app);  // main window "Save Data"
void frmSaveData_Load(App& app);
void frmSaveData_Unload(App& app);
void cmdSaveMeasMX_Click(App& app);
void cmdSaveList_Click(App& app);
void cmdSaveBlock_Click(App& app);
void cmdSaveCsv_Click(App& app);
void cmdSaveCsvFit_Click(App& app);
// Each asks for a file name, then writes through its ...ToPath variant.
void SaveMeasMX(App& app);
void SaveDataList(App& app);
void SaveDataBlock(App& app);
void SaveCsv(App& app);
void SaveCsvFit(App& app);

// The same files written to a given path (batch runs use these directly).
// False when nothing was written: no data for the chosen parameter (list and
// block) or the file could not be written; the user has been told why.
bool SaveMeasMXToPath(App& app, const std::string& path);
bool SaveDataListToPath(App& app, const std::string& path);
bool SaveDataBlockToPath(App& app, const std::string& path);
bool SaveCsvToPath(App& app, const std::string& path);
// The fitted Ia, dIa/dV and dV/dIa of every curve at full precision (the fit
// is made, with the graph's degree over its X range, when the graph shows
// none); no file, after the no-data message, when nothing was measured.
bool SaveCsvFitToPath(App& app, const std::string& path);

}  // namespace kx
