// Files dropped onto the window from other programs, as the shell reports them.
import type { ToastOptions } from 'brenmoor-ui';
import type { FileOperation } from '$lib/explorer/clipboard/clipboard-service.svelte';

export interface DragPosition {
	x: number;
	y: number;
}

/** One window drag-and-drop event of the shell; positions are physical pixels. */
export type WindowDragDropEvent =
	| { type: 'enter'; paths: string[]; position: DragPosition }
	| { type: 'over'; position: DragPosition }
	| { type: 'drop'; paths: string[]; position: DragPosition }
	| { type: 'leave' };

export const WINDOW_DRAG_EVENTS = {
	enter: 'window-drag-enter',
	over: 'window-drag-over',
	drop: 'window-drag-drop',
	leave: 'window-drag-leave'
} as const;

/** The Explorer drag service's part: it claims the events of its own drags that left the window. */
export interface WindowDragClaimer {
	handleWindowDragDrop(event: WindowDragDropEvent): boolean;
}

/** What a drop needs of the active tab's Explorer pane. */
export interface DropPane {
	readonly currentPath: string;
	navigation: { refresh(): Promise<void> };
}

export interface WindowFileDropOptions {
	listen: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
	invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
	activePane: () => DropPane | undefined;
	setRing: (visible: boolean) => void;
	dragService?: WindowDragClaimer;
	/** Reports a failed drop. */
	toast?: (options: ToastOptions) => void;
}

const position = (value: unknown): DragPosition => {
	const p = (value ?? {}) as Partial<DragPosition>;
	return { x: Number(p.x) || 0, y: Number(p.y) || 0 };
};

const paths = (value: unknown): string[] =>
	Array.isArray(value) ? value.filter((p): p is string => typeof p === 'string' && p !== '') : [];

/** The event as the shell sent it under `type`, with its fields checked. */
export function toWindowDragDropEvent(type: WindowDragDropEvent['type'], payload: unknown): WindowDragDropEvent {
	const p = (payload ?? {}) as Record<string, unknown>;
	switch (type) {
		case 'enter':
		case 'drop':
			return { type, paths: paths(p.paths), position: position(p.position) };
		case 'over':
			return { type, position: position(p.position) };
		default:
			return { type: 'leave' };
	}
}

export class WindowFileDrop {
	readonly #options: WindowFileDropOptions;

	constructor(options: WindowFileDropOptions) {
		this.#options = options;
	}

	/** Listens to the window's drag events; answers how to stop. */
	start(): () => void {
		let stopped = false;
		const offs: Array<() => void> = [];
		for (const [type, event] of Object.entries(WINDOW_DRAG_EVENTS) as [WindowDragDropEvent['type'], string][]) {
			this.#options
				.listen<unknown>(event, (payload) => void this.handle(toWindowDragDropEvent(type, payload)))
				.then(
					(off) => (stopped ? off() : offs.push(off)),
					() => {}
				);
		}
		return () => {
			stopped = true;
			for (const off of offs.splice(0)) off();
		};
	}

	/** The toast of a failed copy, if it failed; its code loads with the first drop. */
	#toast(outcome: { error: unknown } | { rows: readonly FileOperation[] }): Promise<void> {
		return import('$lib/explorer/drag-drop/drop-messages').then(
			({ dropFailureToast }) => {
				const toast = dropFailureToast('copy', outcome);
				if (toast) this.#options.toast?.(toast);
			},
			() => {}
		);
	}

	async handle(event: WindowDragDropEvent): Promise<void> {
		if (this.#options.dragService?.handleWindowDragDrop(event)) return;
		if (event.type === 'enter' || event.type === 'over') {
			this.#options.setRing(true);
			return;
		}
		this.#options.setRing(false);
		if (event.type !== 'drop' || event.paths.length === 0) return;
		const pane = this.#options.activePane();
		const destDir = pane?.currentPath;
		if (!pane || !destDir) return;
		try {
			const rows = await this.#options.invoke<FileOperation[] | null>('copy_files_cmd', { sources: event.paths, destDir, conflictResolution: 'rename' });
			await this.#toast({ rows: rows ?? [] });
			await pane.navigation.refresh();
		} catch (error) {
			await this.#toast({ error });
		}
	}
}
