// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { RelationTarget } from '../../model/workspace-fields';
import {
	appendUniqueRelationTarget,
	dedupeRelationTargets,
	formatRelationTargetNames,
	relationCrossCollectionLabel,
	relationTargetAvailability,
	relationTargetOpenPath,
	relationTargetWorkspaceOpenPath,
	resolveRelationTargetWorkspace,
	type KnownTargetWorkspace
} from './relation-targets';

const known: KnownTargetWorkspace[] = [
	{ workspaceId: 'w1', path: '/home/u/Books', name: 'Books' },
	{ workspaceId: 'w2', path: '', name: 'Gone' },
	{ workspaceId: 'w3', path: '/mnt/usb/Films', name: 'Films', status: 'missing' }
];
const t = (over: Partial<RelationTarget>): RelationTarget => ({ workspacePath: '/home/u/Books', targetWorkspaceId: 'w1', fileId: 'f1', filePath: 'a.txt', filename: 'a.txt', ...over });

describe('relation target identity', () => {
	it('keeps the first of each workspace and file, by id before path', () => {
		const list = [t({}), t({ filename: 'again' }), t({ fileId: 'f2' }), t({ targetWorkspaceId: null, workspacePath: '/x' }), t({ targetWorkspaceId: null, workspacePath: '/x', filename: 'b' })];
		expect(dedupeRelationTargets(list).map((x) => x.filename)).toEqual(['a.txt', 'a.txt', 'a.txt']);
		expect(dedupeRelationTargets(list)).toHaveLength(3);
	});
	it('appending the same file twice adds it once', () => {
		const once = appendUniqueRelationTarget([], t({}));
		expect(appendUniqueRelationTarget(once, t({ filename: 'copy' }))).toEqual([t({})]);
	});
});

describe('relation target availability and opening', () => {
	it.each([
		['relative path', t({}), 'available', '/home/u/Books/a.txt'],
		['absolute path inside the root', t({ filePath: '/home/u/Books/sub/b.md' }), 'available', '/home/u/Books/sub/b.md'],
		['absolute path outside the root', t({ filePath: '/home/u/Other/.quorex/x.md' }), 'unavailable', undefined],
		['relative path climbing out', t({ filePath: '../secret.txt' }), 'available', undefined],
		['unknown workspace id', t({ targetWorkspaceId: 'nope' }), 'notFound', undefined],
		['known workspace without a path', t({ targetWorkspaceId: 'w2' }), 'unavailable', undefined],
		['missing workspace', t({ targetWorkspaceId: 'w3', workspacePath: '/mnt/usb/Films' }), 'available', undefined],
		['empty stored path', t({ filePath: '' }), 'available', undefined]
	])('%s', (_name, target, availability, open) => {
		expect(relationTargetAvailability(target, known)).toBe(availability);
		expect(relationTargetOpenPath(target, known)).toBe(open);
	});

	it('a relative path opens below the workspace after it moved', () => {
		const moved = [{ workspaceId: 'w1', path: '/data/Books', name: 'Books' }];
		expect(relationTargetOpenPath(t({ filePath: 'sub/a.txt' }), moved)).toBe('/data/Books/sub/a.txt');
		expect(relationTargetOpenPath(t({ filePath: '/home/u/Books/a.txt' }), moved)).toBeUndefined();
	});

	it('opens the target workspace only when it is known, has a path and is not missing', () => {
		expect(relationTargetWorkspaceOpenPath({ targetWorkspaceId: 'w1' }, known)).toBe('/home/u/Books');
		expect(relationTargetWorkspaceOpenPath({ targetWorkspaceId: 'w2' }, known)).toBeUndefined();
		expect(relationTargetWorkspaceOpenPath({ targetWorkspaceId: 'w3' }, known)).toBeUndefined();
		expect(relationTargetWorkspaceOpenPath({ targetWorkspaceId: 'zz', workspacePath: '/x' }, known)).toBeUndefined();
		expect(relationTargetWorkspaceOpenPath({ workspacePath: ' /x ' }, known)).toBe('/x');
		expect(relationTargetWorkspaceOpenPath({ workspacePath: '/mnt/usb/Films' }, known)).toBeUndefined();
	});

	it('resolves a Relation target by its known id first', () => {
		expect(resolveRelationTargetWorkspace({ targetWorkspaceId: 'w1', targetCollection: '/old/Books' }, known)).toEqual({ path: '/home/u/Books', workspaceId: 'w1' });
		expect(resolveRelationTargetWorkspace({ targetCollection: '/home/u/Books' }, known)).toEqual({ path: '/home/u/Books', workspaceId: 'w1' });
		expect(resolveRelationTargetWorkspace({ targetCollection: '/else' }, known)).toEqual({ path: '/else', workspaceId: '' });
	});
});

describe('relation target names', () => {
	it('hide the last extension unless asked, and label unavailable targets', () => {
		const list = [t({}), t({ fileId: 'f2', filename: 'Notes.d', isDir: true }), t({ fileId: 'f3', filename: '.bashrc' }), t({ fileId: 'f4', targetWorkspaceId: 'nope', filename: 'x.pdf' })];
		expect(formatRelationTargetNames(list, { showFileExtensions: false, known, labels: true })).toEqual(['a', 'Notes.d', '.bashrc', 'x (Not found)']);
		expect(formatRelationTargetNames(list, { showFileExtensions: true })).toEqual(['a.txt', 'Notes.d', '.bashrc', 'x.pdf']);
	});
	it('name another workspace, not the current one', () => {
		expect(relationCrossCollectionLabel({ targetWorkspaceId: 'w1' }, { workspaceId: 'w1' }, known)).toBeUndefined();
		expect(relationCrossCollectionLabel({ workspacePath: '/home/u/Books/' }, { path: '/home/u/Books' }, known)).toBeUndefined();
		expect(relationCrossCollectionLabel({ targetWorkspaceId: 'w1' }, { workspaceId: 'w9', path: '/p' }, known)).toBe('Books');
		expect(relationCrossCollectionLabel({ workspacePath: '/srv/Music' }, { path: '/p' }, known)).toBe('Music');
	});
});

import { defaultRelationNames, relationCreationResult, relationTargetChoices } from './relation-creation';

describe('relation creation', () => {
	const current = { path: '/home/u/Books', workspaceId: 'w1', name: 'Books' };
	const others: KnownTargetWorkspace[] = [
		{ workspaceId: 'w9', path: '/srv/Zed', name: 'Zed' },
		{ workspaceId: 'w1', path: '/home/u/Books', name: 'My Books' },
		{ path: '/a/Films', name: '  ' }
	];
	it('offers the current workspace first, then the others by path', () => {
		expect(relationTargetChoices(current, others).map((c) => c.label)).toEqual(['My Books', 'Films', 'Zed']);
		expect(relationTargetChoices(current, [])[0].label).toBe('Current Workspace Folder');
		expect(relationTargetChoices(current, [{ workspaceId: 'w1', path: '/home/u/Books', name: 'Books' }])[0].label).toBe('Current Workspace Folder');
	});
	it('proposes "Related to" and "Related from" within one workspace, else the two names', () => {
		const [self, films] = relationTargetChoices(current, others);
		expect(defaultRelationNames(self, self)).toEqual({ name: 'Related to', counterpart: 'Related from' });
		expect(defaultRelationNames(self, films)).toEqual({ name: 'Films', counterpart: 'Books' });
	});
	it('creates only with a target and the names it needs', () => {
		const [self, films] = relationTargetChoices(current, others);
		expect(relationCreationResult(films, 'w1', 'two-way', 'Films', ' ')).toBeUndefined();
		expect(relationCreationResult(self, 'w1', 'one-way', ' ', '')).toBeUndefined();
		expect(relationCreationResult(films, 'w1', 'one-way', ' Films ', 'x')).toEqual({ displayName: 'Films', targetWorkspacePath: '/a/Films', direction: 'one-way' });
		expect(relationCreationResult(self, 'w1', 'two-way', 'To', 'From')).toEqual({
			displayName: 'To',
			targetWorkspacePath: '/home/u/Books',
			targetWorkspaceId: 'w1',
			direction: 'two-way',
			counterpartDisplayName: 'From'
		});
	});
});
