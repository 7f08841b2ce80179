import { ContextMenuManager, provideContextMenu } from '../menu/context-menu.svelte';
import { provideComboboxSlot } from '../menu/combobox-slot';
import { getCommandBarState, type CommandBarState } from '../menu/command-bar.svelte';
import { ModalManager, provideModalManager, setPageModalManager } from './modal-manager.svelte';
import { PopoverManager, providePopoverManager, setPagePopoverManager } from './popover-manager.svelte';
import { getToastManager, type ToastManager } from './toast-manager.svelte';
import { getTooltipManager, type TooltipManager } from './tooltip-manager.svelte';

export interface OverlayServices {
	contextMenu: ContextMenuManager;
	popover: PopoverManager;
	modal: ModalManager;
	toast: ToastManager;
	tooltip: TooltipManager;
	commandBar: CommandBarState;
}

/** Called once by each window's root component: creates and provides the overlay managers (the combobox's is made by its first user). */
export function setupOverlays(options: { maxToasts?: number } = {}): OverlayServices {
	const contextMenu = new ContextMenuManager();
	const popover = new PopoverManager();
	const modal = new ModalManager();
	provideContextMenu(contextMenu);
	provideComboboxSlot();
	providePopoverManager(popover);
	provideModalManager(modal);
	setPagePopoverManager(popover);
	setPageModalManager(modal);
	return {
		contextMenu,
		popover,
		modal,
		toast: getToastManager(options.maxToasts),
		tooltip: getTooltipManager(),
		commandBar: getCommandBarState()
	};
}
