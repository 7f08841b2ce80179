// The save-failure prompt, the identity menu entry and the retry loop of Layout operations.
import { createRawSnippet, mount, unmount } from 'svelte';
import type { MenuItem, ModalManager } from 'brenmoor-ui';
import { errorMessage } from '../deps';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import type { LayoutManager, LayoutSaveFailureAction } from './layout-manager.svelte';

// The identity editor's code (with its icon and colour pickers) loads when its menu first opens.
const LayoutIdentityEditor = lazyComponent(() => import('./LayoutIdentityEditor.svelte'));

export async function promptLayoutSaveFailure(
	modals: Pick<ModalManager, 'open'>,
	error: unknown
): Promise<LayoutSaveFailureAction> {
	const message = error instanceof Error ? error.message : String(error);
	const { default: LayoutSaveFailureDialog } = await import('./LayoutSaveFailureDialog.svelte');
	const action = await modals.open<LayoutSaveFailureAction>(LayoutSaveFailureDialog, { message });
	return action ?? 'return';
}

export function buildLayoutIdentityMenuItem(layouts: LayoutManager, layoutId: string): MenuItem {
	const render = createRawSnippet(() => ({
		render: () => '<div class="layout-identity-row"></div>',
		setup: (element: Element) => {
			const editor = mount(LayoutIdentityEditor, { target: element, props: { layouts, layoutId } });
			return () => void unmount(editor);
		}
	}));
	return {
		type: 'submenu',
		id: 'edit-layout',
		label: 'Edit Layout',
		items: [{ type: 'custom', id: 'layout-identity', ariaLabel: 'Layout identity', render }]
	};
}

/**
 * Runs a create, switch or duplicate the way the Layouts list does: while a save is failing,
 * the prompt decides whether to stop, discard and retry, or retry.
 */
export async function runLayoutOperation<T>(
	layouts: Pick<LayoutManager, 'hasPendingSaveError' | 'discardPendingChanges'>,
	operation: () => Promise<T>,
	prompt: (error: unknown) => Promise<LayoutSaveFailureAction>,
	showError: (message: string) => void
): Promise<T | undefined> {
	for (;;) {
		try {
			return await operation();
		} catch (err) {
			if (layouts.hasPendingSaveError) {
				const action = await prompt(err);
				if (action === 'return') return undefined;
				if (action === 'discard') layouts.discardPendingChanges();
				continue;
			}
			const message = errorMessage(err);
			if (message !== 'Layout switch cancelled') showError(message);
			return undefined;
		}
	}
}
