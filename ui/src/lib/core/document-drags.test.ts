import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { ContextMenuManager } from 'brenmoor-ui';

const mutations = vi.hoisted(() => ({ set: vi.fn(async () => true), clear: vi.fn(async () => true) }));
vi.mock('$lib/workspace/interface/workspace-mutations', () => ({ changePropertyValues: mutations.set, clearPropertyValue: mutations.clear }));

import { CalendarGestures } from '$lib/explorer/views/calendar/calendar-gestures.svelte';
import { DragDropService } from '$lib/explorer/drag-drop/drag-drop-service.svelte';
import * as dragFlow from '$lib/explorer/drag-drop/drag-drop-flow';
import { onDemand } from '$lib/core/on-demand';
import { FORMULA_PALETTE_DRAG_MIME } from '$lib/workspace/formula/formula-palette-drag';
import { FormulaEditorController } from '$lib/workspace/formula/formula-editor-controller.svelte';
import FormulaGraphEditor from '$lib/workspace/formula/FormulaGraphEditor.svelte';

afterEach(() => {
	cleanup();
	vi.clearAllMocks();
	document.body.replaceChildren();
});

/** A drag event carrying one type, as a drop target's handler gets it. */
function dragEvent(name: 'dragover' | 'drop', type: string, data: string): DragEvent {
	const event = new Event(name, { bubbles: true, cancelable: true }) as DragEvent;
	Object.defineProperty(event, 'dataTransfer', { value: { types: [type], getData: (t: string) => (t === type ? data : ''), dropEffect: 'none' } });
	return event;
}

/** One drop target that reads a type only the window's own drags carry, and what its drop did. */
interface Member {
	type: string;
	data: string;
	over(event: DragEvent): void;
	drop(event: DragEvent): Promise<unknown> | unknown;
	acted(): boolean;
}

const calendarCard = (): Member => {
	const file = { path: '/w/notes.md', name: 'notes.md', is_dir: false, is_file: true };
	const explorer = {
		viewManager: { sortedFiles: [file], identity: { memberOf: () => undefined, pathOf: () => undefined } },
		workspaceManager: { getPropertyValue: () => undefined },
		toastError: vi.fn()
	};
	const gestures = new CalendarGestures({
		explorer: explorer as never,
		editableProperty: () => ({ id: 'due', type: 'date' }),
		cutoff: () => ({ start: 7, end: 21 })
	});
	return {
		type: 'application/json',
		data: JSON.stringify({ path: file.path, name: file.name }),
		over: (event) => gestures.dragOver(event, 'day-1'),
		drop: (event) => gestures.drop(event, { kind: 'day', day: Date.UTC(2026, 5, 1) }),
		acted: () => mutations.set.mock.calls.length + mutations.clear.mock.calls.length > 0
	};
};

const navigatorRowOrTab = (): Member => {
	const calls: string[] = [];
	document.body.insertAdjacentHTML('beforeend', '<div data-tab-drop-target="t2"></div>');
	const service = new DragDropService(onDemand(() => Promise.resolve(dragFlow)));
	service.configure({
		invoke: async (name: string) => (calls.push(name), name === 'check_conflicts_cmd' ? [] : []),
		platform: () => 'linux',
		tabPath: (id: string) => (id === 't2' ? '/b' : null),
		switchToTab: vi.fn(),
		portableRoots: () => [],
		panes: () => [],
		confirmProtected: async () => true,
		chooseConflict: async () => 'rename',
		toast: vi.fn(),
		suppressTooltips: vi.fn()
	} as never);
	return {
		type: 'application/x-quorex-files',
		data: JSON.stringify(['/home/u/.quorex/state']),
		over: (event) => service.handleDocumentDragOver(event, { type: 'tab', tabId: 't2' }),
		drop: (event) => service.handleDocumentDrop(event, { type: 'tab', tabId: 't2' }),
		acted: () => calls.length > 0
	};
};

const formulaCanvas = (): Member => {
	// What the canvas library asks of the page.
	window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
	globalThis.ResizeObserver ??= class {
		observe() {}
		unobserve() {}
		disconnect() {}
	} as never;
	const controller = new FormulaEditorController([]);
	const menus = new Map([[Symbol.for('brenmoor-ui.context-menu'), new ContextMenuManager()]]);
	const { container } = render(FormulaGraphEditor, { props: { controller }, context: menus });
	const canvas = container.querySelector<HTMLElement>('.fg-editor')!;
	const start = controller.nodes.length;
	return {
		type: FORMULA_PALETTE_DRAG_MIME,
		data: JSON.stringify({ kind: 'literal', literalKind: 'number' }),
		over: (event) => canvas.dispatchEvent(event),
		drop: (event) => canvas.dispatchEvent(event),
		acted: () => controller.nodes.length !== start
	};
};

const MEMBERS: [string, () => Member][] = [
	['a calendar day taking a card', calendarCard],
	['a navigator row or centre tab taking paths', navigatorRowOrTab],
	['the formula canvas taking a palette item', formulaCanvas]
];

// The drag's source: an element of the window's own document.
const source = () => document.body.appendChild(document.createElement('div'));
const start = (el: HTMLElement) => el.dispatchEvent(new Event('dragstart', { bubbles: true }));
const end = (el: HTMLElement) => el.dispatchEvent(new Event('dragend', { bubbles: true }));

describe("drop targets of the window's own drag types", () => {
	it.each(MEMBERS)('%s: takes a drag this document began', async (_name, make) => {
		const member = make();
		const el = source();
		start(el);
		const over = dragEvent('dragover', member.type, member.data);
		member.over(over);
		expect(over.defaultPrevented).toBe(true);
		await member.drop(dragEvent('drop', member.type, member.data));
		expect(member.acted()).toBe(true);
		end(el);
	});

	// A drag begun in a plug-in's frame (or another program) starts nothing in this document; nor
	// does one that arrives once this document's drag ended, or after its drop.
	it.each(
		MEMBERS.flatMap(([name, make]) =>
			(
				[
					['begun in a frame', () => {}],
					[
						'after the own drag ended',
						() => {
							const el = source();
							start(el);
							end(el);
						}
					],
					[
						'after the own drag was dropped, its source gone',
						async () => {
							const el = source();
							start(el);
							el.remove();
							document.dispatchEvent(new Event('drop'));
							await new Promise((resolve) => setTimeout(resolve, 0));
						}
					]
				] as [string, () => unknown][]
			).map(([when, before]) => [`${name}, ${when}`, make, before] as const)
		)
	)('%s: takes nothing', async (_name, make, before) => {
		const member = make();
		await before();
		const over = dragEvent('dragover', member.type, member.data);
		member.over(over);
		expect(over.defaultPrevented).toBe(false);
		const drop = dragEvent('drop', member.type, member.data);
		await member.drop(drop);
		expect(drop.defaultPrevented).toBe(false);
		expect(member.acted()).toBe(false);
	});
});
