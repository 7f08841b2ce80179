import { describe, expect, it } from 'vitest';
import { flushSync } from 'svelte';
import { AuthorWorkspace, NO_MAIN_WINDOW, type AuthorEnvironment } from './author-workspace.svelte';
import { AUTHOR_EVENTS, authorSlug, type AuthorSelectionPickPayload, type AuthorTutorialRecord } from './author-types';

const ROOT = '/checkout/ui';
const HOST = 'src/lib/Nav.svelte';
const NAV = `<script lang="ts">\n\timport { x } from './x';\n</script>\n\n<nav>\n\t<div class="fav">Favorites</div>\n</nav>\n`;

/** A project folder in memory behind the commands the author window uses. */
function project(files: Record<string, string>, options: { mainWindow?: boolean } = {}) {
	const disk = new Map(Object.entries(files).map(([k, v]) => [`${ROOT}/${k}`, { text: v, modified: 1 }]));
	const calls: string[] = [];
	const sent: [string, string, unknown][] = [];
	const keptAlive: string[] = [];
	const handlers = new Map<string, (payload: unknown) => void>();
	let clock = 1;
	let ids = 0;
	const failWrites = new Set<string>();
	const invoke = async <T,>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
		const path = args.path as string;
		if (name !== 'stat_file_cmd' && name !== 'resolve_author_path_cmd') calls.push(`${name} ${path ?? ''}`.trim());
		switch (name) {
			case 'resolve_author_path_cmd':
				if (args.root !== ROOT) throw 'Not the author project root';
				return `${ROOT}/${args.relative}` as T;
			case 'read_text_file_cmd': {
				const f = disk.get(path);
				if (!f) throw `Failed to read ${path}: No such file or directory (os error 2)`;
				return f.text as T;
			}
			case 'stat_file_cmd': {
				const f = disk.get(path);
				if (!f) throw `Failed to stat ${path}`;
				return { size: f.text.length, modified: f.modified } as T;
			}
			case 'write_text_file_cmd':
				if (failWrites.has(path)) throw `Failed to write ${path}: Permission denied (os error 13)`;
				disk.set(path, { text: args.content as string, modified: ++clock });
				return undefined as T;
			case 'delete_file_cmd':
				if (!disk.delete(path)) throw `Failed to move to trash: ${path}: No such file or directory (os error 2)`;
				return undefined as T;
			case 'has_main_window_cmd':
				return (options.mainWindow ?? true) as T;
			case 'reload_main_window_cmd':
				return undefined as T;
		}
		throw `unexpected ${name}`;
	};
	const env: AuthorEnvironment = {
		invoke,
		emitTo: async (target, event, payload, options) => {
			sent.push([target, event, payload]);
			if (options?.keepalive) keptAlive.push(event);
		},
		listen: async <T,>(event: string, handler: (payload: T) => void) => {
			handlers.set(event, handler as (payload: unknown) => void);
			return () => handlers.delete(event);
		},
		randomId: () => `session-${++ids}`,
		tutorials: () => structuredClone(TUTORIALS)
	};
	return {
		env,
		calls,
		sent,
		keptAlive,
		handlers,
		failWrites,
		file: (relative: string) => disk.get(`${ROOT}/${relative}`)?.text,
		editOutside: (relative: string, text: string) => disk.set(`${ROOT}/${relative}`, { text, modified: ++clock }),
		fire: (event: string, payload: unknown) => handlers.get(event)?.(payload)
	};
}

const TUTORIALS: AuthorTutorialRecord[] = [
	{
		id: 'welcome',
		title: 'Welcome',
		description: '',
		icon: 'navigator',
		trigger: { kind: 'manual' },
		steps: [
			{ id: 'modal', surface: 'modal', title: 'Hi', description: '' },
			{ id: 'tour', surface: 'tour', title: 'Here', description: '', hostFile: HOST }
		]
	}
];

const CATALOGUE = `${JSON.stringify({ spots: [{ id: 'tabs', hostFile: '', content: { label: 'Tabs', shortDescription: '', extendedDescription: '' } }] }, null, '\t')}\n`;

const pick = (over: Partial<AuthorSelectionPickPayload> = {}): AuthorSelectionPickPayload => ({
	sessionId: 'session-1',
	mode: 'help',
	dataHelpId: null,
	helpId: null,
	dataTour: null,
	tourTargetId: null,
	tagName: 'div',
	ariaLabel: null,
	className: 'fav',
	textPreview: 'Favorites',
	hostFileHint: HOST,
	sourceLoc: null,
	...over
});

async function opened(files: Record<string, string> = { 'src/authoring/help-spots.json': CATALOGUE, [HOST]: NAV }, options = {}) {
	const p = project(files, options);
	const ws = new AuthorWorkspace(ROOT, p.env);
	await ws.init();
	return { ws, ...p };
}

describe('picking', () => {
	it('a pick for the armed session creates a spot, disarms, and one for an older session changes nothing', async () => {
		const { ws, sent, fire } = await opened();
		await ws.addSpotByPick();
		expect(sent).toEqual([['main', AUTHOR_EVENTS.arm, { sessionId: 'session-1', mode: 'help' }]]);
		await ws.disarm();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ sessionId: 'session-1' }));
		expect(ws.spots.map((s) => s.id)).toEqual(['tabs']);
		expect(ws.armedSessionId).toBe('session-2');

		fire(AUTHOR_EVENTS.picked, pick({ sessionId: 'session-2', helpId: null, textPreview: 'Open Settings…' }));
		flushSync();
		expect(ws.armedSessionId).toBeNull();
		expect(sent.at(-1)).toEqual(['main', AUTHOR_EVENTS.disarm, {}]);
		expect(ws.selectedSpot).toMatchObject({ id: 'open-settings', hostFile: HOST, content: { label: 'Open Settings…' } });
		expect(ws.saveMessage).toBe('Created help spot draft "open-settings". Edit copy, then Save help spots.');
	});

	it('closing the window disarms an armed pick with a call that outlives the page, and stops listening', async () => {
		const { ws, sent, keptAlive, handlers } = await opened();
		await ws.addSpotByPick();
		ws.destroy();
		expect(sent.at(-1)).toEqual(['main', AUTHOR_EVENTS.disarm, {}]);
		expect(keptAlive).toEqual([AUTHOR_EVENTS.disarm]);
		expect(handlers.size).toBe(0);
	});

	it('with no main window shows the error and arms nothing', async () => {
		const { ws, sent } = await opened(undefined, { mainWindow: false });
		await ws.addSpotByPick();
		expect(ws.saveError).toBe(NO_MAIN_WINDOW);
		expect(ws.armedSessionId).toBeNull();
		expect(sent).toEqual([]);
	});

	it.each([
		[{ helpId: 'nav.fav' }, 'nav.fav'],
		[{ textPreview: '' }, 'div'],
		[{ textPreview: '…', tagName: '' }, 'help-spot']
	])('a pick %o gives the spot id %s', async (over, id) => {
		const { ws, fire } = await opened();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick(over));
		expect(ws.selectedSpotId).toBe(id);
	});

	it('an existing id is refused; a failed pick shows; a cancel clears the session', async () => {
		const { ws, fire } = await opened();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ helpId: 'tabs' }));
		expect(ws.saveError).toBe('Help spot id already exists: tabs');
		await ws.addSpotByPick();
		expect(ws.saveError).toBe('');
		fire(AUTHOR_EVENTS.pickFailed, { sessionId: 'session-1', message: 'stale' });
		expect(ws.saveError).toBe('');
		fire(AUTHOR_EVENTS.pickFailed, { sessionId: 'session-2', message: 'No element under the pointer' });
		expect(ws.saveError).toBe('No element under the pointer');
		fire(AUTHOR_EVENTS.cancel, {});
		expect(ws.armedSessionId).toBeNull();
	});

	it('a tutorial pick sets the waiting step’s target and host file', async () => {
		const { ws, fire } = await opened();
		await ws.pickStepTarget('tour');
		fire(AUTHOR_EVENTS.picked, pick({ mode: 'tutorial', tourTargetId: null, textPreview: 'Open Settings…', hostFileHint: null }));
		expect(ws.selectedTutorial?.steps[1]).toMatchObject({ tourTargetId: 'open-settings', hostFile: HOST });
		expect(ws.saveMessage).toBe('Updated step "tour" target. Save tutorial to write files.');
	});
});

describe('tutorial editing', () => {
	it('new tutorials and steps take the smallest free id; moving past an end does nothing', async () => {
		const { ws } = await opened();
		ws.newTutorial();
		ws.newTutorial();
		expect(ws.tutorials.map((t) => t.id)).toEqual(['welcome', 'new-tutorial', 'new-tutorial-2']);
		expect(ws.selectedTutorial).toMatchObject({ title: 'New tutorial', icon: 'navigator', trigger: { kind: 'manual' }, steps: [{ id: 'intro', surface: 'modal', title: 'Intro' }] });
		ws.addStep('tour');
		ws.addStep('tour');
		ws.addStep('modal');
		expect(ws.selectedTutorial?.steps.map((s) => s.id)).toEqual(['intro', 'tour', 'tour-2', 'modal']);
		ws.moveStep(0, -1);
		ws.moveStep(3, 1);
		ws.moveStep(1, 1);
		expect(ws.selectedTutorial?.steps.map((s) => s.id)).toEqual(['intro', 'tour-2', 'tour', 'modal']);
	});
});

describe('saving', () => {
	it('writes the catalogue with tabs and the markup into the host file', async () => {
		const { ws, fire, file } = await opened();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ helpId: 'nav.fav', sourceLoc: { file: HOST, line: 6, column: 2 } }));
		await ws.saveHelpSpots();
		expect(ws.saveMessage).toBe('Help spots saved. Reload the main Quorex window to see changes.');
		const written = file('src/authoring/help-spots.json')!;
		expect(written.endsWith('}\n')).toBe(true);
		expect(written).toContain('\n\t"spots": [');
		expect(JSON.parse(written).spots[1]).toEqual({ id: 'nav.fav', hostFile: HOST, content: { label: 'Favorites', shortDescription: '', extendedDescription: '' } });
		expect(file(HOST)).toContain(`<div data-help-id="nav.fav" {@attach helpById('nav.fav')} class="fav">`);

		await ws.deleteSpot();
		expect(ws.saveMessage).toBe('Deleted help spot "nav.fav". Reload the main window.');
		expect(JSON.parse(file('src/authoring/help-spots.json')!).spots.map((s: { id: string }) => s.id)).toEqual(['tabs']);
		expect(file(HOST)).toBe(NAV);
		expect(ws.selectedSpotId).toBe('tabs');
	});

	it('refuses a file changed on disk since it was read and writes nothing further', async () => {
		const { ws, fire, calls, editOutside, file } = await opened();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ helpId: 'nav.fav' }));
		editOutside('src/authoring/help-spots.json', `${CATALOGUE} `);
		calls.length = 0;
		await ws.saveHelpSpots();
		expect(ws.saveError).toBe(
			`File changed on disk since edit started: ${ROOT}/src/authoring/help-spots.json. Reload in the author window and try again.`
		);
		expect(calls.filter((c) => c.startsWith('write'))).toEqual([]);
		expect(file(HOST)).toBe(NAV);
		expect(ws.spots.map((s) => s.id)).toEqual(['tabs', 'nav.fav']);
	});

	it('stops at the first failed write; the files before it stay written', async () => {
		const { ws, fire, failWrites, file } = await opened();
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ helpId: 'nav.fav' }));
		failWrites.add(`${ROOT}/${HOST}`);
		await ws.saveHelpSpots();
		expect(ws.saveError).toBe(`Failed to write ${ROOT}/${HOST}: Permission denied (os error 13)`);
		expect(JSON.parse(file('src/authoring/help-spots.json')!).spots).toHaveLength(2);
	});

	it('a selected spot without a host file is not saved', async () => {
		const { ws, calls } = await opened();
		calls.length = 0;
		await ws.saveHelpSpots();
		expect(ws.saveError).toBe('Host file is required before saving a help spot.');
		expect(calls).toEqual([]);
	});

	it('a catalogue without a spots array shows the message, and saving writes nothing over it', async () => {
		const { ws, calls, fire, file } = await opened({ 'src/authoring/help-spots.json': '{"items": []}\n', [HOST]: NAV });
		expect(ws.saveError).toBe('help-spots.json must contain a spots array');
		expect(ws.spots).toEqual([]);
		await ws.addSpotByPick();
		fire(AUTHOR_EVENTS.picked, pick({ helpId: 'nav.fav' }));
		calls.length = 0;
		await ws.saveHelpSpots();
		expect(ws.saveError).toBe('help-spots.json must contain a spots array');
		expect(calls.filter((c) => c.startsWith('write'))).toEqual([]);
		expect(file('src/authoring/help-spots.json')).toBe('{"items": []}\n');
	});

	it('saves and deletes a tutorial with its target markers', async () => {
		const { ws, fire, file } = await opened();
		await ws.pickStepTarget('tour');
		fire(AUTHOR_EVENTS.picked, pick({ mode: 'tutorial', tourTargetId: 'favs' }));
		await ws.saveTutorial();
		expect(ws.saveMessage).toBe('Tutorial saved. Reload the main Quorex window to see changes.');
		expect(JSON.parse(file('src/authoring/tutorials/welcome.json')!).steps[1]).toEqual({
			id: 'tour',
			surface: 'tour',
			title: 'Here',
			description: '',
			hostFile: HOST,
			tourTargetId: 'favs'
		});
		expect(file(HOST)).toContain('<nav data-tour="favs">');
		await ws.deleteTutorial();
		expect(ws.saveMessage).toBe('Deleted tutorial "welcome". Reload the main window.');
		expect(file('src/authoring/tutorials/welcome.json')).toBeUndefined();
		expect(file(HOST)).toBe(NAV);
		expect(ws.tutorials).toEqual([]);
	});

	it('deletes a new tutorial never saved: no file to delete, the draft goes', async () => {
		const { ws, calls } = await opened();
		ws.newTutorial();
		await ws.deleteTutorial();
		expect(ws.saveError).toBe('');
		expect(ws.saveMessage).toBe('Deleted tutorial "new-tutorial". Reload the main window.');
		expect(ws.tutorials.map((t) => t.id)).toEqual(['welcome']);
		expect(ws.selectedTutorialId).toBe('welcome');
		expect(calls.filter((c) => c.startsWith('delete_file_cmd'))).toEqual([]);
	});
});

it('slugs', () => {
	expect(authorSlug('Open Settings…')).toBe('open-settings');
	expect(authorSlug(`  ${'Ab '.repeat(30)}`)).toHaveLength(48);
});
