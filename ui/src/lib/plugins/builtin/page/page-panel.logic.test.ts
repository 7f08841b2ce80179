// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { pagePanelView } from './page-panel.logic';

const workspace = (ids: Record<string, string>, known = true) => ({
	isInWorkspace: true,
	propertyDefsKnown: known,
	getFileId: (path: string) => ids[path],
	fileIdForPath: () => undefined
});

describe('the Page panel', () => {
	it.each([
		['no selection', undefined, workspace({}), false, 'none'],
		['the parent row', { name: '..', path: '/w' }, workspace({}), false, 'none'],
		['outside a Workspace Folder', { name: 'a', path: '/x/a' }, null, false, 'outside'],
		['a file the catalog does not list', { name: 'a', path: '/w/a' }, workspace({}), false, 'not-indexed'],
		['a catalog not read yet', { name: 'a', path: '/w/a' }, workspace({}, false), false, 'unknown'],
		['an indexed file', { name: 'a', path: '/w/a' }, workspace({ '/w/a': 'F' }), false, 'page'],
		['a file the active Page tab shows', { name: 'a', path: '/w/a' }, workspace({ '/w/a': 'F' }), true, 'in-tab']
	])('%s', (_, file, ws, inTab, kind) => {
		expect(pagePanelView(file, ws, inTab).kind).toBe(kind);
	});
});
