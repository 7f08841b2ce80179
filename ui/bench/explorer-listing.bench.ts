// Sorting, grouping and filtering 10,000 and 100,000 listed entries the way a pane derives its lists.
import { bench, describe } from 'vitest';
import { makeFileEntry, type FileEntry } from '../src/lib/explorer/file-entry';
import type { ListingColumns } from '../src/lib/explorer/directory-runtime/listing-encoding';
import { compileHiddenGlobMatchers, DEFAULT_HIDDEN_FILE_GLOBS } from '../src/lib/explorer/visibility';
import { createFilterPredicate } from '../src/lib/explorer/view-model/filter-tree';
import { groupFiles } from '../src/lib/explorer/view-model/grouping';
import { pickFirstRows } from '../src/lib/explorer/view-model/first-rows';
import { encodeSortJob, runSortJob } from '../src/lib/explorer/view-model/sort-job';
import { provisionalOrder } from '../src/lib/explorer/view-model/sort-worker-client';
import { sortFiles } from '../src/lib/explorer/view-model/sorting';
import { NO_METADATA, NO_WORKSPACE } from '../src/lib/explorer/view-model/workspace-fields';

const EXTENSIONS = ['txt', 'jpg', 'png', 'md', 'pdf', 'mp3', 'rs', 'ts', 'zip', ''];

function listing(n: number): FileEntry[] {
	const now = Date.now();
	return Array.from({ length: n }, (_, i) => {
		const dir = i % 20 === 0;
		const ext = EXTENSIONS[i % EXTENSIONS.length];
		const name = dir ? `folder ${i}` : `file ${(i * 7919) % n}${ext ? '.' + ext : ''}`;
		return makeFileEntry(name, `/bench/${name}`, {
			is_dir: dir,
			size: (i * 104729) % 10_000_000,
			created: now - i * 60_000,
			modified: now - ((i * 31) % n) * 3_600_000
		});
	});
}

// The columns form the core sends for the entries.
function columnsOf(files: readonly FileEntry[]): ListingColumns {
	const n = files.length;
	return {
		count: n,
		names: files.map((f) => f.name).join('/'),
		flags: Uint8Array.from(files, (f) => (f.is_dir ? 2 : 1)),
		size: Float64Array.from(files, (f) => f.size ?? 0),
		created: Float64Array.from(files, (f) => f.created ?? NaN),
		modified: Float64Array.from(files, (f) => f.modified ?? NaN),
		paths: [],
		symlinkTargets: [],
		exif: []
	};
}

const context = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };

for (const n of [10_000, 100_000]) {
	const files = listing(n);
	describe(`${n.toLocaleString('en')} entries`, () => {
		bench('sort by name', () => {
			sortFiles(files, [{ property: 'name', order: 'asc' }], context);
		}, { iterations: 5 });
		bench('sort by size, then modified', () => {
			sortFiles(files, [{ property: 'size', order: 'desc' }, { property: 'modified', order: 'asc' }], context);
		}, { iterations: 5 });
		// What a large listing costs the page while the worker sorts it, and the worker's share.
		bench('first rows in their final place (one pass)', () => {
			provisionalOrder(files, [{ property: 'name', order: 'asc' }], context);
		}, { iterations: 5 });
		bench('sort job: encode, then sort as the worker does', () => {
			runSortJob(encodeSortJob(files, [{ property: 'name', order: 'asc' }], context));
		}, { iterations: 5 });
		// The first rows a pane draws of a large listing's columns, before its entries are made.
		const columns = columnsOf(files);
		const filter = { showHidden: false, showFiles: true, globs: compileHiddenGlobMatchers(DEFAULT_HIDDEN_FILE_GLOBS) };
		bench('first rows picked from the listing\'s columns', () => {
			// A fresh listing each time, as each folder opened is.
			pickFirstRows('/bench', { ...columns }, [{ property: 'name', order: 'asc' }], context, filter);
		}, { iterations: 5 });
		const sorted = sortFiles(files, [{ property: 'name', order: 'asc' }], context);
		bench('group by modified date', () => {
			groupFiles(sorted, 'modified', 'asc', NO_WORKSPACE);
		}, { iterations: 5 });
		bench('filter: name contains and size above 1 MB', () => {
			const predicate = createFilterPredicate({
				root: {
					logic: 'and',
					children: [
						{ type: 'condition', id: 'a', property: 'name', operator: 'contains', value: '1' },
						{ type: 'condition', id: 'b', property: 'size', operator: 'gt', value: 1, sizeUnit: 'MB' }
					]
				},
				scope: 'current',
				showFiles: true,
				visible: () => true,
				context: { workspace: NO_WORKSPACE, metadata: NO_METADATA, metadataFieldType: () => undefined }
			});
			files.filter(predicate);
		}, { iterations: 5 });
	});
}
