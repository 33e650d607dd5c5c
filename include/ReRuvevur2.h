// The PDF converter ReRuvevur2 (ReRuvevur2.so in the program folder): the 3 functions the
// program binds by name.
//
// Contract: C linkage, int results (0 = success), no exception crosses. Paths are UTF-8. The
// page list is one state of the library: one job at a time.
#pragma once

extern "C" {

int ClearConvert(int flag);                                 // empties the page list
int AddFileToPDFList(const char* imagePath);                // appends one page image
int ConvertToPDF(const char* outputPath, int jpegQuality);  // writes the listed pages in order

}  // extern "C"
