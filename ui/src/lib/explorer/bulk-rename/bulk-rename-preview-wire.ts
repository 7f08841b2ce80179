// A preview as it crosses between the preview worker and the window: rows without their files.
import type { BulkRenameFile, BulkRenamePreview, BulkRenameRowStatus } from './bulk-rename-preview';

/** A preview without its files, as it crosses to the window. */
export interface CompactPreview {
	rows: { proposedName: string | null; status: BulkRenameRowStatus; message?: string }[];
	templateError: string | null;
	patternError: string | null;
}

export function compactPreview(preview: BulkRenamePreview): CompactPreview {
	return {
		rows: preview.rows.map((r) => (r.message === undefined ? { proposedName: r.proposedName, status: r.status } : { proposedName: r.proposedName, status: r.status, message: r.message })),
		templateError: preview.templateError,
		patternError: preview.patternError
	};
}

export function expandPreview<F extends BulkRenameFile>(files: readonly F[], compact: CompactPreview): BulkRenamePreview<F> {
	const rows = compact.rows.map((r, i) => ({ ...r, file: files[i] }));
	return { rows, renameRows: rows.filter((r) => r.status === 'changed'), templateError: compact.templateError, patternError: compact.patternError };
}

