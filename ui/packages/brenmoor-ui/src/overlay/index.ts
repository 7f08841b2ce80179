export {
	computePosition,
	followCursorPosition,
	rectOf,
	splitPlacement,
	type AnchorRect,
	type PopoverAlign,
	type PopoverPlacement,
	type PopoverSide,
	type PositionOptions,
	type PositionResult,
	type TooltipPlacement
} from './position';
export { portalToBody, portalTo, resolvePortaledOverlayHost, applyViewportFixedPosition } from './portal';
export { createFocusTrap, focusableElements, type FocusTrap, type FocusTrapOptions } from './focus-trap';
export {
	ModalManager,
	getModalManager,
	useModalManagerAPI,
	provideModalManager,
	type ModalEntry,
	type ModalOptions,
	type ConfirmOptions,
	type PromptOptions,
	type AlertOptions,
	type DialogComponents
} from './modal-manager.svelte';
export { default as ModalOverlay } from './ModalOverlay.svelte';
export { default as AlertDialog } from './dialogs/AlertDialog.svelte';
export { default as ConfirmDialog } from './dialogs/ConfirmDialog.svelte';
export { default as PromptDialog } from './dialogs/PromptDialog.svelte';
export {
	PopoverManager,
	getPopoverManager,
	usePopoverAPI,
	providePopoverManager,
	type PopoverRequest,
	type PopoverState
} from './popover-manager.svelte';
export { default as Popover } from './Popover.svelte';
export { default as PopoverOverlay } from './PopoverOverlay.svelte';
export { TooltipManager, getTooltipManager, TOOLTIP_SHOW_DELAY_MS, type TooltipContent } from './tooltip-manager.svelte';
export { tooltip, type TooltipOptions } from './tooltip';
export { default as TooltipOverlay } from './TooltipOverlay.svelte';
export {
	ToastManager,
	getToastManager,
	DEFAULT_MAX_TOASTS,
	type ToastEntry,
	type ToastOptions,
	type ToastVariant,
	type ToastAction,
	type ToastPosition
} from './toast-manager.svelte';
export { default as ToastOverlay } from './ToastOverlay.svelte';
export {
	CONTEXT_MENU_CONTEXT,
	findContextMenuService,
	type ContextMenuService,
	type MenuOpenOptions,
	type MenuItemsSource
} from './menu-service';
export { setupOverlays, type OverlayServices } from './setup';
export { default as StandardModal } from './app/StandardModal.svelte';
export { default as ConflictModal } from './app/ConflictModal.svelte';
export { default as QuorexWarningModal } from './app/QuorexWarningModal.svelte';
export { default as OperationProgress } from './app/OperationProgress.svelte';
export type { ConflictResolution } from './app/types';
