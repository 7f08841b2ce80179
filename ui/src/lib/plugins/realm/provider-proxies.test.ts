// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { metadataRead, plainContext, proxyProviders } from './provider-proxies';
import { MetadataRegistry, PreviewRegistry } from '../registries';
import type { RealmFrame } from './plugin-realm';
import type { CommandProvider, FileFacts, MetadataProvider, ModuleProvider, PluginAPI, PreviewProvider } from '../types';

const file = (name: string): FileFacts => ({ name, path: `/data/${name}`, is_dir: false, is_file: true, size: 3, modified: 7 });
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A frame stand-in: describes its providers and answers each request through `answer`. */
function fakeRealm(providers: unknown[], answer: (t: string, fields: Record<string, any>) => unknown) {
	const requests: [string, Record<string, any>][] = [];
	const realm = {
		definition: { providers, hasRuntime: true },
		channel: {
			request: vi.fn(async (t: string, fields: Record<string, any> = {}) => {
				requests.push([t, fields]);
				return answer(t, fields);
			})
		}
	} as unknown as RealmFrame;
	return { realm, requests, target: { realm, code: '', onCall: async () => null } };
}

describe('synchronous members answered from the memo', () => {
	it('a preview offers a file only once its frame said it handles it, asking once per file', async () => {
		const { target, requests } = fakeRealm([{ type: 'preview', id: 'acme.csv', name: 'CSV', hasCanHandle: true, surface: true }], (t, f) =>
			t === 'sync' ? f.args[0].name.endsWith('.csv') : null
		);
		const { providers, memo } = proxyProviders(target);
		const previews = new PreviewRegistry();
		previews.register(providers[0] as PreviewProvider);
		const before = memo.version;

		expect(previews.getProviderForFile(file('a.csv'))).toBeUndefined();
		expect(previews.getProviderForFile(file('a.csv'))).toBeUndefined();
		expect(previews.getProviderForFile(file('b.txt'))).toBeUndefined();
		await settle();
		expect(previews.getProviderForFile(file('a.csv'))?.id).toBe('acme.csv');
		expect(previews.getProviderForFile(file('b.txt'))).toBeUndefined();
		expect(memo.version).toBeGreaterThan(before);
		// One question per distinct file, with plain facts only.
		expect(requests.map(([t, f]) => [t, f.member, f.args[0].name])).toEqual([
			['sync', 'canHandle', 'a.csv'],
			['sync', 'canHandle', 'b.txt']
		]);
		expect(Object.keys(requests[0][1].args[0]).sort()).toEqual(['category', 'created', 'is_dir', 'is_file', 'mimeType', 'modified', 'name', 'path', 'size']);
	});

	it('a failing member keeps its neutral answer and is not asked again', async () => {
		const { target, requests } = fakeRealm([{ type: 'module', id: 'acme.panel', name: 'Panel', tabCallbacks: ['getTabTitle', 'canReplaceCenterTab'] }], (t, f) => {
			if (f.member === 'canReplaceCenterTab') throw new Error('boom');
			return `Panel: ${f.args[0].n}`;
		});
		const module = proxyProviders(target).providers[0] as ModuleProvider;
		expect(module.getTabTitle!({ n: 1 })).toBe('Panel');
		expect(module.canReplaceCenterTab!({ n: 1 })).toBe(false);
		await settle();
		expect(module.getTabTitle!({ n: 1 })).toBe('Panel: 1');
		expect(module.canReplaceCenterTab!({ n: 1 })).toBe(false);
		expect(module.getCenterTabIdentity).toBeUndefined();
		expect(requests).toHaveLength(2);
	});

	it('commands are shown until the frame says otherwise, and run with a plain context the frame re-checks', async () => {
		const { target, requests } = fakeRealm(
			[{ type: 'command', id: 'acme.cmds', name: 'Acme', commands: [{ id: 'acme.go', label: 'Go', hasWhen: true, hasDisabled: true }] }],
			(t, f) => (t === 'sync' ? f.member === 'when' && f.args[0].selectedCount > 0 : 'ran')
		);
		const command = (proxyProviders(target).providers[0] as CommandProvider).commands[0];
		const ctx = { selectedFiles: [file('a.csv')], targetFile: null, currentPath: '/data', isWorkspace: false, hasPropertySchema: false, activeContextKeys: new Set(['always']) };
		const empty = { ...ctx, selectedFiles: [] };
		expect(command.when!(empty as never)).toBe(true);
		expect(command.disabled!(empty as never)).toBe(false);
		await settle();
		expect(command.when!(empty as never)).toBe(false);
		expect(command.when!(ctx as never)).toBe(true);
		await expect(command.action(ctx as never)).resolves.toBe('ran');
		expect(requests.at(-1)).toEqual(['command', { providerId: 'acme.cmds', commandId: 'acme.go', context: plainContext(ctx as never) }]);
		expect(plainContext(ctx as never)).toMatchObject({ currentPath: '/data', selectedCount: 1, activeContextKeys: ['always'] });
	});
});

describe('a frame command that opens a dialog', () => {
	it('counts as done once its dialog opens, and a later failure is shown on its own', async () => {
		let fail!: (err: Error) => void;
		const { target } = fakeRealm([{ type: 'command', id: 'acme.cmds', name: 'Acme', commands: [{ id: 'acme.ask', label: 'Ask' }] }], () =>
			new Promise((_resolve, reject) => (fail = reject))
		);
		const listeners = new Set<() => void>();
		const failures: string[] = [];
		const command = (
			proxyProviders({
				...target,
				onDialog: (l) => (listeners.add(l), () => listeners.delete(l)),
				reportFailure: (err, label) => failures.push(`${label}: ${(err as Error).message}`)
			}).providers[0] as CommandProvider
		).commands[0];
		let done = false;
		const run = Promise.resolve(command.action({} as never)).then(() => (done = true));
		await settle();
		expect(done).toBe(false);
		for (const l of listeners) l();
		await run;
		fail(new Error('Permission denied'));
		await settle();
		expect(failures).toEqual(['Ask: Permission denied']);
		expect(listeners.size).toBe(0);
		// Without a dialog, a failure goes back to the caller as before.
		const again = command.action({} as never) as Promise<unknown>;
		await settle();
		fail(new Error('boom'));
		await expect(again).rejects.toThrow('boom');
	});
});

describe('metadata from a frame', () => {
	it('extracts through the frame, reading only the file being extracted and only meanwhile', async () => {
		const readHandles: unknown[] = [];
		const { target } = fakeRealm(
			[
				{
					type: 'metadata',
					id: 'acme.lines',
					name: 'Lines',
					extensions: ['txt'],
					schema: { fields: [{ key: 'acme.lines:count', type: 'number' }] }
				}
			],
			async (t, f) => {
				if (t !== 'extract') return null;
				readHandles.push(f.handle);
				const text = (await metadataRead('acme.lines', 'metadata.readTextFile', f.handle)) as string;
				return { 'acme.lines:count': text.split('\n').length };
			}
		);
		const readTextFile = vi.fn(async (path: string) => (path === '/data/a.txt' ? 'one\ntwo' : ''));
		const registry = new MetadataRegistry({ readTextFile, invoke: async () => ({}) });
		registry.register(proxyProviders({ ...target, pluginId: 'acme.lines' }).providers[0] as MetadataProvider, 'acme.lines', undefined, {
			pluginId: 'acme.lines'
		} as PluginAPI);
		const result = await registry.extractMetadata(file('a.txt'));
		expect(result.extracted).toEqual({ 'acme.lines:count': 2 });
		expect(readTextFile).toHaveBeenCalledWith('/data/a.txt');
		await expect(metadataRead('acme.lines', 'metadata.readTextFile', readHandles[0])).rejects.toThrow('Metadata content reads are available only during extraction');
	});

	it("a handle is unguessable and reads only for the plug-in that is extracting", async () => {
		const seen: { handle: string; other: unknown; own: unknown }[] = [];
		const { target } = fakeRealm([{ type: 'metadata', id: 'acme.lines', name: 'Lines', extensions: ['txt'] }], async (t, f) => {
			if (t !== 'extract') return null;
			const other = await metadataRead('evil.reader', 'metadata.readTextFile', f.handle).catch((e: Error) => e.message);
			const own = await metadataRead('acme.lines', 'metadata.readTextFile', f.handle);
			seen.push({ handle: f.handle, other, own });
			return {};
		});
		const registry = new MetadataRegistry({ readTextFile: async () => 'text', invoke: async () => ({}) });
		registry.register(proxyProviders({ ...target, pluginId: 'acme.lines' }).providers[0] as MetadataProvider, 'acme.lines', undefined, {
			pluginId: 'acme.lines'
		} as PluginAPI);
		await registry.extractMetadata(file('a.txt'));
		await registry.extractMetadata(file('b.txt'));
		expect(seen.map((s) => [s.other, s.own])).toEqual([
			['Metadata content reads are available only during extraction', 'text'],
			['Metadata content reads are available only during extraction', 'text']
		]);
		expect(seen[0].handle).toMatch(/^[0-9a-f-]{36}$/);
		expect(seen[1].handle).not.toBe(seen[0].handle);
	});

	it('a file its frame claims later has its cached metadata dropped', async () => {
		const invalidated: string[] = [];
		const { target } = fakeRealm([{ type: 'metadata', id: 'acme.any', name: 'Any', hasCanHandle: true }], (t) => (t === 'sync' ? true : {}));
		const provider = proxyProviders({ ...target, invalidateMetadata: (path) => invalidated.push(path) }).providers[0] as MetadataProvider;
		expect(provider.canHandle!(file('a.bin'))).toBe(false);
		await settle();
		expect(provider.canHandle!(file('a.bin'))).toBe(true);
		expect(invalidated).toEqual(['/data/a.bin']);
	});
});

describe('a preview session kept in the frame', () => {
	it('is made there per file, keeps its answers from the frame and forwards its lifecycle', async () => {
		const { target, requests } = fakeRealm(
			[{ type: 'preview', id: 'acme.hello', name: 'Hello', surface: true, toolbar: true, thumbnail: true, hasCreateSession: true }],
			(t, f) => {
				if (t === 'createSession') return { retainOnRelease: true, relocate: true, dispose: true };
				if (t === 'sync') return f.member === 'retainOnRelease';
				return null;
			}
		);
		const preview = proxyProviders(target).providers[0] as PreviewProvider;
		expect(typeof preview.toolbar).toBe('function');
		expect(typeof preview.thumbnail).toBe('function');
		const session = await preview.createSession!({ file: file('a.hello'), api: {} as never });
		const [, made] = requests[0];
		expect(requests[0][0]).toBe('createSession');
		expect(made).toMatchObject({ providerId: 'acme.hello', file: { name: 'a.hello', path: '/data/a.hello' } });
		// Released like a session that keeps nothing until the frame said it keeps this one.
		expect(session.retainOnRelease!()).toBe(false);
		await settle();
		expect(session.retainOnRelease!()).toBe(true);
		await session.relocate!('/data/a.hello', '/data/b.hello');
		await session.dispose!();
		expect(requests.slice(-2)).toEqual([
			['relocateSession', { sessionId: made.sessionId, oldPath: '/data/a.hello', newPath: '/data/b.hello' }],
			['disposeSession', { sessionId: made.sessionId }]
		]);
		const other = await preview.createSession!({ file: file('c.hello'), api: {} as never });
		expect(other).not.toBe(session);
		expect(requests.filter(([t]) => t === 'createSession').map(([, f]) => f.sessionId)).toHaveLength(2);
	});

	it('a session without its own members is only disposed, and a refused one fails its surface', async () => {
		const { target } = fakeRealm([{ type: 'preview', id: 'acme.hello', name: 'Hello', hasCreateSession: true }], (t) => {
			if (t === 'createSession') return {};
			return null;
		});
		const session = await (proxyProviders(target).providers[0] as PreviewProvider).createSession!({ file: file('a.hello'), api: {} as never });
		expect(session.retainOnRelease).toBeUndefined();
		expect(session.relocate).toBeUndefined();
		expect(typeof session.dispose).toBe('function');
		const refusing = fakeRealm([{ type: 'preview', id: 'acme.bad', name: 'Bad', hasCreateSession: true }], () => {
			throw new Error('Preview provider "acme.bad" returned no session');
		});
		await expect((proxyProviders(refusing.target).providers[0] as PreviewProvider).createSession!({ file: file('a'), api: {} as never })).rejects.toThrow('returned no session');
	});
});

describe("a frame session's editor state", () => {
	it('draws no controls until the frame reports its state, then follows what it reports and runs its actions there', async () => {
		const reported: Record<string, unknown> = { isDirty: true, hasRevert: true, saveLabel: 7, dirtyLabel: 'Edited', history: { canUndo: true, canRedo: false } };
		const { target, requests } = fakeRealm([{ type: 'preview', id: 'acme.hello', name: 'Hello', hasCreateSession: true }], (t, f) => {
			if (t === 'createSession') return {};
			if (t === 'sync' && f.member === 'editor') return reported;
			if (t === 'sessionEditor') return { result: f.action === 'save', editor: { isDirty: false, hasRevert: true } };
			return null;
		});
		const proxied = proxyProviders(target);
		const preview = proxied.providers[0] as PreviewProvider;
		const session = await preview.createSession!({ file: file('a.hello'), api: {} as never });
		const sessionId = requests[0][1].sessionId;
		// Neutral until answered: a session without save and revert.
		expect(session.editor).toBeUndefined();
		await settle();
		const editor = session.editor!;
		expect(editor).toMatchObject({ isDirty: true, saving: false, dirtyLabel: 'Edited', history: { canUndo: true, canRedo: false } });
		// A value of the wrong kind from the frame is left out.
		expect(editor.saveLabel).toBeUndefined();
		expect(editor.onFinalize).toBeUndefined();
		expect(session.editor).toBe(editor);
		await editor.onSave();
		expect(requests.at(-1)).toEqual(['sessionEditor', { sessionId, action: 'save' }]);
		expect(session.editor).toMatchObject({ isDirty: false });
		expect(editor.history!.redo()).toBe(false);
		expect(requests.filter(([t]) => t === 'sessionEditor')).toHaveLength(1);
		// A later state the frame sends unasked; a report naming a session that is not its own changes nothing.
		proxied.sessionEditor(sessionId, { isDirty: true, saving: true });
		proxied.sessionEditor('session-999', { isDirty: false });
		expect(session.editor).toMatchObject({ isDirty: true, saving: true });
		await session.dispose!();
		proxied.sessionEditor(sessionId, { isDirty: true });
		expect(session.editor).toBeUndefined();
	});

	it("a plug-in's report cannot reach another plug-in's session", async () => {
		const make = () => {
			const realm = fakeRealm([{ type: 'preview', id: 'acme.hello', name: 'Hello', hasCreateSession: true }], (t, f) =>
				t === 'createSession' ? {} : t === 'sync' && f.member === 'editor' ? { isDirty: false } : null
			);
			return { ...realm, proxied: proxyProviders(realm.target) };
		};
		const [first, second] = [make(), make()];
		const session = await (first.proxied.providers[0] as PreviewProvider).createSession!({ file: file('a.hello'), api: {} as never });
		void session.editor;
		await settle();
		second.proxied.sessionEditor(first.requests[0][1].sessionId, { isDirty: true });
		expect(session.editor).toMatchObject({ isDirty: false });
	});
});
