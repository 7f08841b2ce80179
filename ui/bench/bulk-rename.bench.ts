// @vitest-environment node
// Bulk rename preview at 10,000 names: one rebuild per keystroke, with an expression and
// {{file.index|pad:5}}, against a 16 ms frame.
import { bench, describe } from 'vitest';
import { BULK_RENAME_DEFAULT_OPTIONS, buildBulkRenamePreview, type BulkRenameFile } from '../src/lib/explorer/bulk-rename/bulk-rename-preview';

const N = 10_000;
const files: BulkRenameFile[] = Array.from({ length: N }, (_, i) => ({ name: `IMG_${20240000 + i}_holiday.jpg`, path: `/photos/trip/IMG_${20240000 + i}_holiday.jpg`, is_dir: false }));
const base = { files, options: { ...BULK_RENAME_DEFAULT_OPTIONS }, platform: 'linux', metadata: new Map(), loading: new Set<string>() };

describe(`preview rebuild of ${N.toLocaleString('en')} names (goal: 16 ms a keystroke)`, () => {
	bench('^IMG_(\\d+)_(.*)$ → $2-{{file.index|pad:5}}', () => {
		buildBulkRenamePreview({ ...base, pattern: '^IMG_(\\d+)_(.*)$', template: '$2-{{file.index|pad:5}}' });
	}, { iterations: 50, warmupIterations: 10 });
	bench('every other name matches: numbers shift to the renamed ones', () => {
		buildBulkRenamePreview({ ...base, pattern: '[02468]_holiday$', template: 'trip-{{file.index|pad:5}}' });
	}, { iterations: 50, warmupIterations: 10 });
});
