import { describe, expect, it } from 'vitest';
import {
	formatBytes,
	formatCount,
	knownWorkspacesLine,
	resetConfirmed,
	schemaFileText,
	storageText,
	thumbnailWorkersText,
	toggled,
	workspaceMark,
	workspaceTotals,
	type WorkspaceDebugInfo
} from './debug-format.logic';

describe('sizes and counts', () => {
	it.each([
		[null, '–'],
		[undefined, '–'],
		[0, '0 B'],
		[1023, '1023 B'],
		[1024, '1.00 KB'],
		[1536, '1.50 KB'],
		[10240, '10.0 KB'],
		[1024 * 1024 * 5.5, '5.50 MB'],
		[1024 ** 3 * 12, '12.0 GB'],
		[1024 ** 5 * 3, '3072.0 TB']
	])('%s bytes read %s', (bytes, text) => {
		expect(formatBytes(bytes)).toBe(text);
	});

	it('counts group by the locale and show "–" for none', () => {
		expect(formatCount(null)).toBe('–');
		expect(formatCount(1234567)).toBe((1234567).toLocaleString());
	});

	it.each([
		[0, '0 known Workspaces'],
		[1, '1 known Workspace Folder'],
		[3, '3 known Workspaces']
	])('%i known workspaces read %s', (n, text) => expect(knownWorkspacesLine(n)).toBe(text));
});

const workspace = (extra: Partial<WorkspaceDebugInfo> = {}): WorkspaceDebugInfo => ({
	rootPath: '/home/u/Notes',
	workspaceId: '0b7f2a4e-1c2d-4e5f-8a9b-0c1d2e3f4a5b',
	storageMode: 'portable',
	storageRoot: '/home/u/Notes/.quorex',
	registryStatus: 'active',
	developerHidden: false,
	bundleHealth: 'healthy',
	exists: true,
	bundleExists: true,
	schemaVersion: 7,
	schemaFile: { path: '/home/u/Notes/.quorex/schema.json', exists: true, sizeBytes: 1536 },
	metadataDb: {
		name: 'metadata.db',
		path: '/home/u/Notes/.quorex/metadata.db',
		exists: true,
		sizeBytes: 2048,
		tables: [
			{ name: 'files', rowCount: 3 },
			{ name: 'values', rowCount: null, error: 'database is locked' },
			{ name: 'notes', rowCount: 4 }
		]
	},
	...extra
});

describe('workspace rows of the report', () => {
	it('mark a missing folder before a missing bundle, and a missing schema file', () => {
		expect(workspaceMark(workspace())).toBe('');
		expect(workspaceMark(workspace({ exists: false, bundleExists: false }))).toBe('(missing)');
		const gone = workspace({ bundleExists: false, schemaFile: { path: '/x/schema.json', exists: false } });
		expect(workspaceMark(gone)).toBe('(bundle missing)');
		expect(schemaFileText(gone)).toBe('missing');
		expect(schemaFileText(workspace())).toBe('1.50 KB · v7');
		expect(schemaFileText(workspace({ schemaVersion: null }))).toBe('1.50 KB');
	});

	it('sum sizes and known row counts across workspaces, and say hidden', () => {
		expect(workspaceTotals([workspace(), workspace()])).toBe('2 workspaces · 4.00 KB · 14 rows');
		expect(workspaceTotals([])).toBe('0 workspaces · 0 B · 0 rows');
		expect(storageText(workspace({ developerHidden: true }))).toBe('portable · active · hidden');
	});

	it('the thumbnail workers line', () => {
		expect(thumbnailWorkersText({ memoCount: 9, inflightCount: 2, running: 2, maxConcurrency: 4, highQueue: 3, lowQueue: 5 })).toBe(
			'2/4 running · 3+5 queued'
		);
	});
});

describe('page state', () => {
	it('expanded rows toggle by key', () => {
		const once = toggled(new Set(), '/a/app.db');
		expect([...once]).toEqual(['/a/app.db']);
		expect([...toggled(once, '/a/app.db')]).toEqual([]);
	});

	it.each([
		['RESET', true],
		['reset', false],
		[' RESET', false],
		[null, false]
	])('the reset prompt answered %j goes on: %s', (answer, go) => expect(resetConfirmed(answer)).toBe(go));
});
