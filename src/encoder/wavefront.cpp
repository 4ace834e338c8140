/*
 * Splits the coding of a picture into row jobs, each finishing the row above the one it analysed.
 */
#include "encoder/wavefront.h"

#include "encoder/ctu_row.h"

namespace rizid {

void slice_encoder_wait_row_start(SliceEncoder& encoder, int row) {
  slice_encoder_wait_reference_rows(encoder, row);
  slice_encoder_wait_above_right(encoder, 0, row);
}

void slice_encoder_analyze_row_job(SliceEncoder& encoder, RowWorkspace& workspace, int row) {
  slice_encoder_analyze_ctu_row(encoder, workspace, row);
}

void slice_encoder_finish_row_job(SliceEncoder& encoder, RowWorkspace& workspace, int row) {
  // Of four rows, job 0 finishes none, job 1 row 0, job 2 row 1, and job 3 rows 2 and 3.
  if (row > 0) slice_encoder_finish_ctu_row(encoder, workspace, row - 1);
  if (row == encoder.params.ctu_rows() - 1) slice_encoder_finish_ctu_row(encoder, workspace, row);
}

}  // namespace rizid
