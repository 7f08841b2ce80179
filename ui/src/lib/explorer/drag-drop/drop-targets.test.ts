import { describe, expect, it } from 'vitest';
import { makeFileEntry } from '../file-entry';
import { canDropOn, documentDragPaths, hitTest, isInProtectedFolder, type DragOperation, type DropTarget } from './drop-targets';

const file = (path: string) => makeFileEntry(path.split('/').pop()!, path);
const folder = (path: string) => makeFileEntry(path.split('/').pop()!, path, { is_dir: true });
const source = (...files: ReturnType<typeof file>[]) => ({ type: 'internal' as const, paneId: 'p1', files });
const ctx = (files: ReturnType<typeof file>[], operation: DragOperation, portableRoots: string[] = []) => ({
	source: source(...files),
	operation,
	tabPath: (id: string) => (id === 't-docs' ? '/home/u/docs' : null),
	portableRoots
});
const at = (path: string): DropTarget => ({ type: 'folder', path, paneId: 'p2' });

describe('canDropOn', () => {
	it.each([
		['a folder onto itself', [folder('/home/u/photos')], 'move', at('/home/u/photos'), false],
		['a folder into its sub-folder', [folder('/home/u/photos')], 'copy', at('/home/u/photos/2024/june'), false],
		['a folder into a sibling that shares its name as a prefix', [folder('/home/u/photos')], 'move', at('/home/u/photos-old'), true],
		['a move to the folder it sits in', [file('/home/u/a.txt')], 'move', at('/home/u'), false],
		['a copy to the folder it sits in', [file('/home/u/a.txt')], 'copy', at('/home/u/'), true],
		['a move into another folder', [file('/home/u/a.txt')], 'move', at('/home/u/docs'), true],
		['one bad entry among good ones', [file('/home/u/x/a.txt'), folder('/home/u/docs')], 'move', at('/home/u/docs/inner'), false],
		['a tab, by its pane folder', [file('/home/u/a.txt')], 'move', { type: 'tab', tabId: 't-docs' }, true],
		['a tab without a folder', [file('/home/u/a.txt')], 'move', { type: 'tab', tabId: 't-module' }, false],
		['a target without a path', [file('/home/u/a.txt')], 'move', { type: 'navigator', path: '' }, false],
		['Windows paths, any case and separator', [folder('C:\\Users\\Ada')], 'move', at('c:/users/ada/Desktop'), false]
	] as const)('%s', (_, files, operation, target, valid) => {
		expect(canDropOn(target, ctx([...files], operation))).toBe(valid);
	});

	it('refuses without a source and into a portable bundle folder', () => {
		expect(canDropOn(at('/home/u/docs'), { ...ctx([], 'move'), source: null })).toBe(false);
		const roots = ['/home/u/Work'];
		expect(canDropOn(at('/home/u/Work/.quorex'), ctx([file('/home/u/a.txt')], 'copy', roots))).toBe(false);
		expect(canDropOn(at('/home/u/Work/.quorex/notes'), ctx([file('/home/u/a.txt')], 'copy', roots))).toBe(false);
		expect(canDropOn(at('/home/u/Work/sub'), ctx([file('/home/u/a.txt')], 'copy', roots))).toBe(true);
	});
});

describe('isInProtectedFolder', () => {
	it.each([
		['/w/.quorex', true],
		['/w/.QUOREX/metadata.db', true],
		['/w/.quorexx', false],
		['/w/sub/.quorex', false],
		['/other/.quorex', false],
		['\\w\\.quorex\\notes', true]
	])('%s', (path, inside) => expect(isInProtectedFolder(path, ['/w'])).toBe(inside));
});

describe('hitTest', () => {
	function dom(html: string) {
		document.body.innerHTML = html;
		return (selector: string) => document.querySelector(selector)!;
	}

	it('takes, for each element, a folder before its pane, then navigator, tab and crumb markers', () => {
		const q = dom(`
			<div data-pane-id="p2"><div data-pane-drop-target="/b">
				<div id="row" data-drop-folder="/b/inbox"><span id="cell">inbox</span></div>
				<div id="file-row"><span id="file-cell">a.txt</span></div>
			</div></div>
			<div id="nav" data-nav-drop-target="/home"></div>
			<div id="tab" data-tab-drop-target="t-docs"><span id="tab-label">Docs</span></div>
			<div id="crumb" data-breadcrumb-drop="/b"></div>`);
		const all = () => true;
		expect(hitTest([q('#cell')], all).target).toEqual({ type: 'folder', path: '/b/inbox', paneId: 'p2' });
		expect(hitTest([q('#file-cell')], all).target).toEqual({ type: 'pane-background', paneId: 'p2', path: '/b' });
		expect(hitTest([q('#nav')], all).target).toEqual({ type: 'navigator', path: '/home' });
		expect(hitTest([q('#crumb')], all).target).toEqual({ type: 'breadcrumb', path: '/b' });
		const tabs: string[] = [];
		expect(hitTest([q('#tab-label')], all, (id) => tabs.push(id))).toEqual({ target: { type: 'tab', tabId: 't-docs' }, tabId: 't-docs' });
		expect(tabs).toEqual(['t-docs']);
	});

	it('skips invalid targets to the next marker and the next element, and answers none when nothing is valid', () => {
		const q = dom(`
			<div data-pane-id="p1"><div data-pane-drop-target="/a"><div data-drop-folder="/a/sub"><span id="cell"></span></div></div></div>
			<div id="nav" data-nav-drop-target="/home"></div>`);
		const noFolders = (t: DropTarget) => t.type !== 'folder';
		expect(hitTest([q('#cell')], noFolders).target).toEqual({ type: 'pane-background', paneId: 'p1', path: '/a' });
		expect(hitTest([q('#cell'), q('#nav')], (t) => t.type === 'navigator').target).toEqual({ type: 'navigator', path: '/home' });
		expect(hitTest([q('#cell'), q('#nav')], () => false)).toEqual({ target: null, tabId: null });
	});
});

describe('documentDragPaths', () => {
	it.each([
		['["/a","/b c"]', ['/a', '/b c']],
		['["/a",7]', null],
		['["/a",""]', null],
		['{"0":"/a"}', null],
		['[]', null],
		['not json', null]
	])('%s', (data, paths) => expect(documentDragPaths(data)).toEqual(paths));
});
