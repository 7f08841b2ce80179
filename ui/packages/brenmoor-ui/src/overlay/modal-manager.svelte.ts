import { getContext, hasContext, setContext, type Component } from 'svelte';
import { holdKeysForField } from '../utils/type-ahead';

export interface ModalOptions {
	closeOnBackdrop?: boolean;
	closeOnEscape?: boolean;
	icon?: string;
	iconColor?: string;
}

export interface ModalEntry {
	id: string;
	component: Component<any>;
	props: Record<string, unknown>;
	resolve: (result: unknown) => void;
	closeOnBackdrop: boolean;
	closeOnEscape: boolean;
}

export interface ConfirmOptions {
	title: string;
	message?: string;
	confirmLabel?: string;
	cancelLabel?: string;
	danger?: boolean;
	icon?: string;
	iconColor?: string;
}

export interface PromptOptions {
	title: string;
	message?: string;
	defaultValue?: string;
	/** The part of the preset value selected when the dialog opens (start, end); all of it by default. */
	selection?: readonly [number, number];
	placeholder?: string;
	confirmLabel?: string;
	cancelLabel?: string;
	icon?: string;
	iconColor?: string;
}

export interface AlertOptions {
	title: string;
	message?: string;
	confirmLabel?: string;
	icon?: string;
	iconColor?: string;
}

export interface DialogComponents {
	alert: Component<any>;
	confirm: Component<any>;
	prompt: Component<any>;
}

async function loadDialogs(): Promise<DialogComponents> {
	const [alert, confirm, prompt] = await Promise.all([
		import('./dialogs/AlertDialog.svelte'),
		import('./dialogs/ConfirmDialog.svelte'),
		import('./dialogs/PromptDialog.svelte')
	]);
	return { alert: alert.default, confirm: confirm.default, prompt: prompt.default };
}

export class ModalManager {
	stack = $state.raw<ModalEntry[]>([]);
	hasModals = $derived(this.stack.length > 0);

	#counter = 0;
	#dialogs: DialogComponents | null = null;

	/** Shows a component as the new top modal; the promise settles once, with its result or with nothing. */
	open<R = unknown>(component: Component<any>, props: Record<string, unknown> = {}, options: ModalOptions = {}): Promise<R | undefined> {
		const id = `modal-${++this.#counter}`;
		return new Promise<R | undefined>((resolve) => {
			const full: Record<string, unknown> = { ...props };
			if (options.icon !== undefined && full.icon === undefined) full.icon = options.icon;
			if (options.iconColor !== undefined && full.iconColor === undefined) full.iconColor = options.iconColor;
			// A modal's own onClose settles that modal, even when it is no longer on top.
			full.onClose = (result?: R) => this.#settle(id, result);
			const entry: ModalEntry = {
				id,
				component,
				props: full,
				resolve: resolve as (result: unknown) => void,
				closeOnBackdrop: options.closeOnBackdrop ?? true,
				closeOnEscape: options.closeOnEscape ?? true
			};
			this.stack = [...this.stack, entry];
		});
	}

	/** Settles the top modal with a result and removes it. */
	close(result?: unknown): void {
		const top = this.stack.at(-1);
		if (top) this.#settle(top.id, result);
	}

	closeAll(): void {
		const entries = this.stack;
		this.stack = [];
		for (const entry of entries) entry.resolve(undefined);
	}

	registerDialogs(dialogs: DialogComponents): void {
		this.#dialogs = dialogs;
	}

	async confirm(options: ConfirmOptions): Promise<boolean> {
		const { confirm } = await this.#dialogComponents();
		const result = await this.open<boolean>(confirm, { ...options }, { closeOnBackdrop: false, closeOnEscape: true });
		return result === true;
	}

	async prompt(options: PromptOptions): Promise<string | null> {
		holdKeysForField();
		const { prompt } = await this.#dialogComponents();
		const result = await this.open<string | null>(prompt, { ...options }, { closeOnBackdrop: false, closeOnEscape: true });
		return typeof result === 'string' ? result : null;
	}

	async alert(options: AlertOptions): Promise<void> {
		const { alert } = await this.#dialogComponents();
		await this.open(alert, { ...options }, { closeOnBackdrop: true, closeOnEscape: true });
	}

	#settle(id: string, result: unknown): void {
		const entry = this.stack.find((e) => e.id === id);
		if (!entry) return;
		this.stack = this.stack.filter((e) => e.id !== id);
		entry.resolve(result);
	}

	async #dialogComponents(): Promise<DialogComponents> {
		this.#dialogs ??= await loadDialogs();
		return this.#dialogs;
	}
}

const MODAL_CONTEXT = Symbol.for('brenmoor-ui.modal');
let pageModals: ModalManager | null = null;

export function setPageModalManager(manager: ModalManager | null): void {
	pageModals = manager;
}

export function getModalManager(): ModalManager {
	if (!pageModals) throw new Error('The modal manager was not set up (setupOverlays)');
	return pageModals;
}

export function provideModalManager(manager: ModalManager): void {
	setContext(MODAL_CONTEXT, manager);
}

export function useModalManagerAPI(): ModalManager {
	if (!hasContext(MODAL_CONTEXT)) throw new Error('The modal manager was not provided (setupOverlays)');
	return getContext<ModalManager>(MODAL_CONTEXT);
}
