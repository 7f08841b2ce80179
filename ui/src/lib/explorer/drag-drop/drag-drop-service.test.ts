import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { DragDropService, type DragDropHost, type DragDropWindow, type DraggableView } from './drag-drop-service.svelte';
import { fileDraggable } from './file-draggable';
import * as dragFlow from './drag-drop-flow';
import { onDemand } from '$lib/core/on-demand';

// The drag's code already in, as after the first rows.
const targetsIn = onDemand(() => Promise.resolve(dragFlow));
beforeAll(() => targetsIn.load());

const entry = (path: string, is_dir = false) => makeFileEntry(path.split('/').pop()!, path, { is_dir });

function fakeHost(overrides: Partial<DragDropHost> = {}) {
	const calls: Array<[string, unknown]> = [];
	const host: DragDropHost = {
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			calls.push([name, args]);
			if (name === 'get_drag_icon_path_cmd') return '/app/icons/drag-icon.png' as T;
			if (name === 'check_conflicts_cmd') return [] as T;
			return [] as T;
		},
		platform: () => 'linux',
		tabPath: (id) => (id === 't2' ? '/b' : null),
		switchToTab: vi.fn(),
		portableRoots: () => [],
		panes: () => [],
		confirmProtected: async () => true,
		chooseConflict: async () => 'rename',
		toast: vi.fn(),
		suppressTooltips: vi.fn(),
		...overrides
	};
	return { host, calls };
}

const mouse = (type: string, x: number, y: number, init: MouseEventInit = {}) => new MouseEvent(type, { clientX: x, clientY: y, button: 0, bubbles: true, ...init });

/** The elements under every point: `id` of the page below. */
function pointAt(id: string | null) {
	(document as unknown as { elementsFromPoint: (x: number, y: number) => Element[] }).elementsFromPoint = () =>
		id ? [document.getElementById(id)!] : [];
}

beforeEach(() => {
	document.body.innerHTML = `
		<div data-pane-id="p2"><div data-pane-drop-target="/b"><div id="inbox" data-drop-folder="/b/inbox"></div></div></div>
		<div id="tab" data-tab-drop-target="t2"></div>
		<div id="item"></div>`;
	Object.defineProperty(window, 'innerWidth', { value: 1000, configurable: true });
	Object.defineProperty(window, 'innerHeight', { value: 800, configurable: true });
	pointAt(null);
});
afterEach(() => vi.useRealTimers());

function armed(files: FileEntry[] = [entry('/a/one.txt')], overrides: Partial<DragDropHost> = {}, targets = targetsIn) {
	const service = new DragDropService(targets);
	const { host, calls } = fakeHost(overrides);
	service.configure(host);
	service.prepareFileDrag('p1', files, document.getElementById('item'), mouse('mousedown', 100, 100), files[0]);
	return { service, host, calls };
}

describe('the drag threshold', () => {
	it('shows nothing before 5 px and treats a release there as a click', () => {
		const { service, calls } = armed();
		window.dispatchEvent(mouse('mousemove', 103, 103));
		expect(service.isDragging).toBe(false);
		window.dispatchEvent(mouse('mouseup', 103, 103));
		expect(service.source).toBeNull();
		expect(calls).toEqual([]);
		// The listeners are gone with the drag.
		window.dispatchEvent(mouse('mousemove', 200, 200));
		expect(service.isDragging).toBe(false);
	});

	it('shows the drag at 5 px, follows the copy modifier and drops on the folder under the pointer', async () => {
		const { service, calls } = armed();
		pointAt('inbox');
		window.dispatchEvent(mouse('mousemove', 105, 100, { ctrlKey: true }));
		expect(service.isDragging).toBe(true);
		expect(service.operation).toBe('copy');
		expect(document.body.classList.contains('file-drag-active')).toBe(true);
		window.dispatchEvent(mouse('mousemove', 110, 100));
		expect(service.operation).toBe('move');
		window.dispatchEvent(mouse('mouseup', 110, 100));
		await vi.waitFor(() => expect(service.source).toBeNull());
		expect(calls.map((c) => c[0])).toEqual(['check_conflicts_cmd', 'is_workspace_cmd', 'is_workspace_cmd', 'move_files_cmd']);
		expect(calls[3][1]).toEqual({ sources: ['/a/one.txt'], destDir: '/b/inbox', conflictResolution: 'rename' });
		expect(document.body.classList.contains('file-drag-active')).toBe(false);
	});

	it('cancels a release over nothing valid', () => {
		const { service, calls } = armed([entry('/b/inbox', true)]);
		pointAt('inbox');
		window.dispatchEvent(mouse('mousemove', 120, 100));
		expect(service.hoveredTarget).toBeNull();
		window.dispatchEvent(mouse('mouseup', 120, 100));
		expect(service.source).toBeNull();
		expect(calls).toEqual([]);
	});
});

describe('a press armed before its code is in', () => {
	/** The drag's code, in when the test lets it. */
	function heldTargets() {
		let arrive!: () => void;
		const came = new Promise<void>((resolve) => (arrive = resolve));
		return { targets: onDemand(() => came.then(() => dragFlow)), arrive };
	}

	/** A press on one.txt whose drag waits for its code, or (with the code in) for the window's services. */
	function heldPress(waitsFor: 'code' | 'services') {
		if (waitsFor === 'code') {
			const { targets, arrive } = heldTargets();
			return { ...armed([entry('/a/one.txt')], {}, targets), arrive };
		}
		const { host, calls } = fakeHost();
		let arrive!: () => void;
		const came = new Promise<void>((resolve) => (arrive = resolve));
		const shell: DragDropWindow = { platform: host.platform, tabPath: host.tabPath, services: () => came.then(() => host) };
		const service = new DragDropService(targetsIn);
		service.configure(shell);
		service.prepareFileDrag('p1', [entry('/a/one.txt')], document.getElementById('item'), mouse('mousedown', 100, 100));
		return { service, calls, arrive };
	}

	it.each([
		['its code', 'code', true],
		['its code', 'code', false],
		["the window's services", 'services', true],
		["the window's services", 'services', false]
	] as const)('a press waiting for %s drops where it was released (released before they came: %s)', async (_, waitsFor, releasedEarly) => {
		const { service, calls, arrive } = heldPress(waitsFor);
		pointAt('inbox');
		window.dispatchEvent(mouse('mousemove', 120, 100));
		if (releasedEarly) window.dispatchEvent(mouse('mouseup', 120, 100));
		expect(service.canDropOn({ type: 'folder', path: '/b/inbox', paneId: 'p2' })).toBe(false);
		expect(calls).toEqual([]);
		arrive();
		if (!releasedEarly) {
			await vi.waitFor(() => expect(service.isDragging).toBe(true));
			window.dispatchEvent(mouse('mouseup', 120, 100));
		}
		await vi.waitFor(() => expect(calls.at(-1)).toEqual(['move_files_cmd', { sources: ['/a/one.txt'], destDir: '/b/inbox', conflictResolution: 'rename' }]));
		await vi.waitFor(() => expect(service.source).toBeNull());
	});

	it('drops nothing for a press cancelled while the code loads', async () => {
		const { targets, arrive } = heldTargets();
		const { service, calls } = armed([entry('/a/one.txt')], {}, targets);
		pointAt('inbox');
		window.dispatchEvent(mouse('mousemove', 120, 100));
		expect(service.cancelOnEscape(new KeyboardEvent('keydown', { key: 'Escape' }))).toBe(true);
		window.dispatchEvent(mouse('mouseup', 120, 100));
		arrive();
		await targets.load();
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(calls).toEqual([]);
		expect(service.source).toBeNull();
		expect(service.hoveredTarget).toBeNull();
	});
});

describe('dragging an item', () => {
	function view(selected: string[], files: FileEntry[]): DraggableView & { selectedPaths: string[] } {
		return {
			selectedPaths: selected,
			displayOrderFiles: files,
			isPathSelected(path) {
				return this.selectedPaths.includes(path);
			},
			selectSingle(file) {
				this.selectedPaths = [file.path];
			}
		};
	}

	it('selects nothing on a short move, and drags an unselected item alone, making it the selection', () => {
		const files = [entry('/a/one.txt'), entry('/a/two.txt'), entry('/a/three.txt')];
		const v = view(['/a/one.txt', '/a/two.txt'], files);
		const service = new DragDropService(targetsIn);
		service.configure(fakeHost().host);
		const element = document.getElementById('item')!;
		const detach = fileDraggable({ file: files[2], pane: { id: 'p1', fileSystem: { isPending: false } }, view: v }, service)(element) as () => void;
		expect(element.hasAttribute('data-file-draggable')).toBe(true);

		element.dispatchEvent(mouse('mousedown', 50, 50));
		document.dispatchEvent(mouse('mousemove', 52, 52));
		document.dispatchEvent(mouse('mouseup', 52, 52));
		expect(v.selectedPaths).toEqual(['/a/one.txt', '/a/two.txt']);
		expect(service.source).toBeNull();

		element.dispatchEvent(mouse('mousedown', 50, 50));
		document.dispatchEvent(mouse('mousemove', 56, 50));
		expect(v.selectedPaths).toEqual(['/a/three.txt']);
		expect(service.draggedFiles.map((f) => f.path)).toEqual(['/a/three.txt']);
		service.cancelDrag();
		detach();
	});

	it('keeps a press going when its item is drawn again for its folder read again, and drops it when the item goes', () => {
		const files = [entry('/a/one.txt')];
		const v = view([], files);
		const service = new DragDropService(targetsIn);
		service.configure(fakeHost().host);
		const element = document.getElementById('item')!;
		const pane = { id: 'p1', fileSystem: { isPending: false } };
		const attach = (file: FileEntry) => fileDraggable({ file, pane, view: v }, service)(element) as () => void;

		let detach = attach(files[0]);
		element.dispatchEvent(mouse('mousedown', 50, 50));
		files[0] = entry('/a/one.txt');
		detach();
		detach = attach(files[0]);
		document.dispatchEvent(mouse('mousemove', 60, 50));
		expect(service.draggedFiles[0]).toBe(files[0]);
		expect(service.grabbedFile).toBe(files[0]);
		service.cancelDrag();
		document.dispatchEvent(mouse('mouseup', 60, 50));

		element.dispatchEvent(mouse('mousedown', 50, 50));
		detach();
		element.remove();
		document.dispatchEvent(mouse('mousemove', 60, 50));
		expect(service.source).toBeNull();
	});

	it('drags the whole selection in selection order from a selected item, not from a control inside it', () => {
		const files = [entry('/a/one.txt'), entry('/a/two.txt')];
		const v = view(['/a/two.txt', '/a/one.txt'], files);
		const service = new DragDropService(targetsIn);
		service.configure(fakeHost().host);
		const element = document.getElementById('item')!;
		element.innerHTML = '<input id="editor">';
		fileDraggable({ file: files[0], pane: { id: 'p1', fileSystem: { isPending: false } }, view: v }, service)(element);
		document.getElementById('editor')!.dispatchEvent(mouse('mousedown', 50, 50));
		document.dispatchEvent(mouse('mousemove', 70, 50));
		expect(service.source).toBeNull();
		element.dispatchEvent(mouse('mousedown', 50, 50));
		document.dispatchEvent(mouse('mousemove', 70, 50));
		expect(service.draggedFiles.map((f) => f.path)).toEqual(['/a/two.txt', '/a/one.txt']);
		service.cancelDrag();
	});

	it('takes a press on an item from the page, focusing its list as a press would, but leaves a press in a control to it', () => {
		const files = [entry('/a/one.txt')];
		const service = new DragDropService(targetsIn);
		service.configure(fakeHost().host);
		document.body.insertAdjacentHTML('beforeend', '<div id="list" tabindex="0"><div id="tile"><span id="label">one</span><input id="rename"></div></div><input id="elsewhere">');
		const tile = document.getElementById('tile')!;
		fileDraggable({ file: files[0], pane: { id: 'p1', fileSystem: { isPending: false } }, view: view([], files) }, service)(tile);
		document.getElementById('elsewhere')!.focus();
		const press = mouse('mousedown', 5, 5, { cancelable: true });
		document.getElementById('label')!.dispatchEvent(press);
		expect(press.defaultPrevented).toBe(true);
		expect(document.activeElement?.id).toBe('list');
		document.dispatchEvent(mouse('mouseup', 5, 5));
		const inControl = mouse('mousedown', 5, 5, { cancelable: true });
		document.getElementById('rename')!.dispatchEvent(inControl);
		expect(inControl.defaultPrevented).toBe(false);
		document.getElementById('list')!.remove();
		document.getElementById('elsewhere')!.remove();
	});

	it('warns before dragging from a portable bundle folder and drags once confirmed', async () => {
		const confirmProtected = vi.fn(async () => true);
		const service = new DragDropService(targetsIn);
		service.configure(fakeHost({ portableRoots: () => ['/w'], confirmProtected }).host);
		const files = [entry('/w/.quorex/metadata.db')];
		service.prepareFileDrag('p1', files, null, mouse('mousedown', 1, 1));
		expect(service.source).toBeNull();
		await vi.waitFor(() => expect(confirmProtected).toHaveBeenCalledOnce());
		await new Promise((r) => setTimeout(r, 0));
		service.prepareFileDrag('p1', files, null, mouse('mousedown', 1, 1));
		expect(service.source).not.toBeNull();
		service.cancelDrag();
	});
});

describe('hovering a tab', () => {
	it('switches to the tab after 500 ms of rest; every hit test restarts the wait', async () => {
		vi.useFakeTimers();
		const { service, host } = armed();
		const drag = await service.loadTargets();
		pointAt('tab');
		window.dispatchEvent(mouse('mousemove', 120, 100));
		drag.hitTestAt(120, 100);
		expect(service.hoveredTarget).toEqual({ type: 'tab', tabId: 't2' });
		vi.advanceTimersByTime(400);
		drag.hitTestAt(121, 100);
		vi.advanceTimersByTime(400);
		expect(host.switchToTab).not.toHaveBeenCalled();
		vi.advanceTimersByTime(100);
		expect(host.switchToTab).toHaveBeenCalledWith('t2');
		pointAt(null);
		drag.hitTestAt(300, 300);
		expect(service.hoveredTarget).toBeNull();
		service.cancelDrag();
	});
});

describe('the hand-off to the operating system', () => {
	function handedOff(files: FileEntry[], result: Promise<string>) {
		const startDrag = vi.fn(() => result);
		const ctx = armed(files, { startDrag });
		window.dispatchEvent(mouse('mousemove', 120, 100));
		window.dispatchEvent(mouse('mousemove', 5, 100));
		return { ...ctx, startDrag };
	}

	it('hands over near the edge with the first image as the picture, and a "Dropped" nobody claims ends after 250 ms', async () => {
		vi.useFakeTimers();
		let end!: (r: string) => void;
		const { service, startDrag } = handedOff([entry('/a/docs', true), entry('/a/shot.png'), entry('/a/b.jpg')], new Promise((r) => (end = r)));
		expect(service.isOsHandoff).toBe(true);
		await vi.waitFor(() => expect(startDrag).toHaveBeenCalledWith(['/a/docs', '/a/shot.png', '/a/b.jpg'], '/a/shot.png'));
		end('Dropped');
		await vi.advanceTimersByTimeAsync(249);
		expect(service.source).not.toBeNull();
		await vi.advanceTimersByTimeAsync(1);
		expect(service.source).toBeNull();
		// Late window events of that drag are the service's for 300 ms after its end.
		expect(service.handleWindowDragDrop({ type: 'leave' })).toBe(true);
		await vi.advanceTimersByTimeAsync(50);
		expect(service.handleWindowDragDrop({ type: 'leave' })).toBe(false);
	});

	it('uses the drag icon for folders, ends at once on "Cancelled" and when the shell refuses', async () => {
		const { service, startDrag } = handedOff([entry('/a/docs', true)], Promise.resolve('Cancelled'));
		await vi.waitFor(() => expect(startDrag).toHaveBeenCalledWith(['/a/docs'], '/app/icons/drag-icon.png'));
		await vi.waitFor(() => expect(service.source).toBeNull());
		const refused = handedOff([entry('/a/one.txt')], Promise.reject('Dragging out is not available'));
		await vi.waitFor(() => expect(refused.startDrag).toHaveBeenCalled());
		await vi.waitFor(() => expect(refused.service.source).toBeNull());
	});

	it('takes a drop back over the window as its own drop, not an outside copy', async () => {
		const { service, calls } = handedOff([entry('/a/one.txt')], new Promise(() => {}));
		pointAt('inbox');
		expect(service.handleWindowDragDrop({ type: 'over', position: { x: 200, y: 200 } })).toBe(true);
		expect(service.isDragging).toBe(true);
		expect(service.hoveredTarget).toEqual({ type: 'folder', path: '/b/inbox', paneId: 'p2' });
		expect(service.handleWindowDragDrop({ type: 'drop', paths: ['/a/one.txt'], position: { x: 200, y: 200 } })).toBe(true);
		await vi.waitFor(() => expect(calls.some(([name]) => name === 'move_files_cmd')).toBe(true));
	});

	it('stays in the page where the shell cannot drag out', () => {
		const { service } = armed([entry('/a/one.txt')]);
		window.dispatchEvent(mouse('mousemove', 120, 100));
		window.dispatchEvent(mouse('mousemove', 5, 100));
		expect(service.isOsHandoff).toBe(false);
		expect(service.isDragging).toBe(true);
		expect(service.handleWindowDragDrop({ type: 'leave' })).toBe(false);
		service.cancelDrag();
	});
});

describe('document drags of paths', () => {
	// A drag event as the page gets it: the paths under the internal type.
	const dragEvent = (paths: string[]) => {
		const dataTransfer = { types: ['application/x-quorex-files'], getData: () => JSON.stringify(paths), dropEffect: 'none' };
		return { dataTransfer, preventDefault: vi.fn(), altKey: false, ctrlKey: false, shiftKey: false, metaKey: false } as unknown as DragEvent & {
			dataTransfer: { dropEffect: string };
			preventDefault: ReturnType<typeof vi.fn>;
		};
	};
	const tab = { type: 'tab' as const, tabId: 't2' };
	const startHere = () => document.getElementById('item')!.dispatchEvent(new Event('dragstart', { bubbles: true }));
	const endHere = () => document.getElementById('item')!.dispatchEvent(new Event('dragend', { bubbles: true }));

	it('runs the drop of a drag the window itself started', async () => {
		const service = new DragDropService(targetsIn);
		const { host, calls } = fakeHost();
		const stop = service.configure(host);
		startHere();
		const over = dragEvent(['/a/one.txt']);
		service.handleDocumentDragOver(over, tab);
		expect(over.dataTransfer.dropEffect).toBe('move');
		await expect(service.handleDocumentDrop(dragEvent(['/a/one.txt']), tab)).resolves.not.toBeNull();
		expect(calls.length).toBeGreaterThan(0);
		stop();
	});

	// Drags this document never started: from a plug-in's frame, from another program, or after
	// the window's own drag ended.
	it.each([
		['begun in a frame or another program', () => {}],
		['arriving after the window’s own drag ended', () => (startHere(), endHere())]
	])('takes no paths from a drag %s', async (_name, before) => {
		const service = new DragDropService(targetsIn);
		const { host, calls } = fakeHost();
		const stop = service.configure(host);
		before();
		const over = dragEvent(['/home/u/.quorex/state']);
		service.handleDocumentDragOver(over, tab);
		expect(over.preventDefault).not.toHaveBeenCalled();
		expect(over.dataTransfer.dropEffect).toBe('none');
		const drop = dragEvent(['/home/u/.quorex/state']);
		await expect(service.handleDocumentDrop(drop, tab)).resolves.toBeNull();
		expect(drop.preventDefault).not.toHaveBeenCalled();
		expect(service.isFileDrag(drop)).toBe(false);
		expect(calls).toEqual([]);
		stop();
	});
});
