// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { pageTabStateKey, pageTabTitle, withoutLegacyPageTabHeaderState } from './page-tab-state';

describe('Page tab state', () => {
	it.each([
		['a stable state by member id', { subjectPath: '/w/a.txt', workspaceId: 'W', workspaceRootPath: '/w', fileId: 'F' }, 'workspace:W\u0000F'],
		['a moved member keeps its key', { subjectPath: '/moved/b.txt', workspaceId: 'W', workspaceRootPath: '/moved', fileId: 'F' }, 'workspace:W\u0000F'],
		['a path-only state by its comparison path', { subjectPath: '/w/a.txt' }, 'path:/w/a.txt'],
		['an id without a root is path-only', { subjectPath: '/w/a.txt', workspaceId: 'W', fileId: 'F' }, 'path:/w/a.txt'],
		['no path is no state', { subjectPath: '' }, null]
	])('%s', (_, state, key) => {
		expect(pageTabStateKey(state)).toBe(key);
	});

	it('drops the obsolete header fields and keeps the rest', () => {
		expect(withoutLegacyPageTabHeaderState({ subjectPath: '/a', metadataSectionCollapsed: true, pagePropertiesCollapsed: false, bodyMode: 'raw' })).toEqual({
			subjectPath: '/a',
			bodyMode: 'raw'
		});
	});

	it.each([
		[{ subjectPath: '/w/report.pdf' }, false, 'report'],
		[{ subjectPath: '/w/report.pdf' }, true, 'report.pdf'],
		[{ subjectPath: '/w/v1.2', subjectIsDir: true }, false, 'v1.2'],
		[{}, false, 'Page']
	])('the title of %j with extensions %s is %s', (state, ext, title) => {
		expect(pageTabTitle(state, ext)).toBe(title);
	});
});
