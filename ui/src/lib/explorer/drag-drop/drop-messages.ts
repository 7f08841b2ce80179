// The failure toast of a drop or a paste, loaded with the first drop that needs it.
import type { ToastOptions } from 'brenmoor-ui';
import type { FileOperation } from '../clipboard/clipboard-service.svelte';
import type { DragOperation } from './drop-markers';

const messageOf = (e: unknown) => (typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : 'Unknown error');
const items = (n: number) => (n === 1 ? '1 item' : `${n} items`);

/** The toast of a failed drop: the core's message for a whole failure, failed rows counted as a paste counts them. */
export function dropFailureToast(operation: DragOperation, outcome: { error: unknown } | { rows: readonly FileOperation[] }): ToastOptions | null {
	const verb = operation === 'copy' ? 'copied' : 'moved';
	const title = operation === 'copy' ? 'Copy failed' : 'Move failed';
	const base = { id: 'explorer.drop.toast', dismissible: true } as const;
	if ('error' in outcome) return { ...base, message: title, description: messageOf(outcome.error), variant: 'error', duration: 6000 };
	const failed = outcome.rows.filter((r) => !r.success);
	if (failed.length === 0) return null;
	const cause = failed.find((r) => r.error)?.error;
	const why = cause ? ` ${cause}` : '';
	const succeeded = outcome.rows.length - failed.length;
	if (succeeded === 0)
		return { ...base, message: title, description: `${items(failed.length)} could not be ${verb}.${why}`, variant: 'error', duration: 6000 };
	return {
		...base,
		message: operation === 'copy' ? 'Copy completed with errors' : 'Move completed with errors',
		description: `${succeeded} succeeded, ${failed.length} failed.${why}`,
		variant: 'warning',
		duration: 6000
	};
}
