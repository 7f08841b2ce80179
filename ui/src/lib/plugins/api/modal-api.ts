// Dialogs a plug-in opens through the window's modal manager.
import { getModalManager, holdKeysForField } from 'brenmoor-ui';

/** One answer a `choose` dialog offers. */
export interface ModalChoice {
	id: string;
	label: string;
	description?: string;
	variant?: 'primary' | 'secondary' | 'danger';
}

/** The `modal` member: the interface's own dialogs. */
/** What `ModalAPI.prompt` asks. */
export interface ModalPromptOptions {
	title: string;
	message?: string;
	defaultValue?: string;
	placeholder?: string;
	confirmLabel?: string;
	cancelLabel?: string;
	validate?: (value: string) => string | null | undefined | void | Promise<string | null | undefined | void>;
}

export interface ModalAPI {
	/** True when the user confirms. */
	confirm(options: { title: string; message?: string; confirmLabel?: string; cancelLabel?: string; danger?: boolean }): Promise<boolean>;
	/**
	 * The entered text, or null when cancelled. `validate` may answer an error text, which keeps the
	 * dialog open and shows it under the field.
	 */
	prompt(options: ModalPromptOptions): Promise<string | null>;
	/** Resolves when the user closes it. */
	alert(options: { title: string; message?: string }): Promise<void>;
	/** The chosen id, or null when cancelled. */
	choose(options: { title: string; message?: string; choices: ModalChoice[]; cancelLabel?: string }): Promise<string | null>;
}

const text = (v: unknown) => (typeof v === 'string' ? v : undefined);
const options = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {});
const blank = (v: unknown) => typeof v !== 'string' || v.trim() === '';
const VARIANTS = new Set(['primary', 'secondary', 'danger']);
// Both dialogs stay open on a click outside them; Escape cancels.
const DIALOG = { closeOnBackdrop: false, closeOnEscape: true };

/** The choices as the dialog shows them; refuses an empty list, blank ids or labels and repeated ids. */
export function checkModalChoices(given: unknown): ModalChoice[] {
	const list = Array.isArray(given) ? given : [];
	if (list.length === 0) throw new Error('Modal choices must not be empty');
	const seen = new Set<string>();
	return list.map((raw) => {
		const c = options(raw);
		if (blank(c.id) || blank(c.label)) throw new Error('Modal choice ids and labels must be non-empty');
		const id = c.id as string;
		if (seen.has(id)) throw new Error(`Duplicate modal choice id: "${id}"`);
		seen.add(id);
		const variant = VARIANTS.has(c.variant as string) ? (c.variant as ModalChoice['variant']) : undefined;
		return { id, label: c.label as string, description: text(c.description), variant };
	});
}

export function createModalAPI(): ModalAPI {
	return {
		confirm(given: unknown): Promise<boolean> {
			const o = options(given);
			return getModalManager().confirm({
				title: String(o.title ?? ''),
				message: text(o.message),
				confirmLabel: text(o.confirmLabel),
				cancelLabel: text(o.cancelLabel),
				danger: o.danger === true
			});
		},
		async prompt(given: unknown): Promise<string | null> {
			const o = options(given);
			holdKeysForField();
			const { default: PluginPromptDialog } = await import('./dialogs/PluginPromptDialog.svelte');
			const validate = typeof o.validate === 'function' ? (o.validate as (value: string) => unknown) : undefined;
			const result = await getModalManager().open<string | null>(
				PluginPromptDialog,
				{
					title: String(o.title ?? ''),
					message: text(o.message),
					defaultValue: text(o.defaultValue) ?? '',
					placeholder: text(o.placeholder),
					confirmLabel: text(o.confirmLabel) ?? 'Confirm',
					cancelLabel: text(o.cancelLabel) ?? 'Cancel',
					validate
				},
				DIALOG
			);
			return typeof result === 'string' ? result : null;
		},
		alert(given: unknown): Promise<void> {
			const o = options(given);
			return getModalManager().alert({ title: String(o.title ?? ''), message: text(o.message) });
		},
		async choose(given: unknown): Promise<string | null> {
			const o = options(given);
			const choices = checkModalChoices(o.choices);
			const { default: PluginChooseDialog } = await import('./dialogs/PluginChooseDialog.svelte');
			const result = await getModalManager().open<string | null>(
				PluginChooseDialog,
				{ title: String(o.title ?? ''), message: text(o.message), choices, cancelLabel: text(o.cancelLabel) ?? 'Cancel' },
				DIALOG
			);
			if (result === undefined || result === null) return null;
			if (!choices.some((c) => c.id === result)) throw new Error(`Modal returned an unknown choice id: "${String(result)}"`);
			return result;
		}
	};
}
