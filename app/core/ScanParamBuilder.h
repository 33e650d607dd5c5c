// Turns the job settings of one button into the image-parameter block of a scan batch: one
// pure function, so that every field of the wire format can be checked without a scanner.
#pragma once

#include "ButtonCfg.h"
#include "ScanParam.h"

// The rectangle of a paper size as the hardware layer's GetPaperSize gives it, in inches.
struct PaperRect {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

// The block is zero-filled first; every byte the job does not set stays 0.
ScanParam BuildScanParam(const ButtonCfg& job, const PaperRect& paper);

// The job's rotation code (0 none, 1 = 90 clockwise, 2 = 90 counter-clockwise, 3 = 180) as the
// block carries it; an unknown code is sent as no rotation.
int32_t MapScanRotation(int32_t nRotation);

// The source index to select before a batch: the job's own source when the scanner offers
// it, else the first one.
int ChooseScanSource(int nScanSource, int nSourceCount);
