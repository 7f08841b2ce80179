import { containerTurnIntoCommands } from '../container-commands';

export const calloutCommands = containerTurnIntoCommands('Callout');
