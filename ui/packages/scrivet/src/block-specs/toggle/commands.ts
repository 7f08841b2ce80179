import { containerTurnIntoCommands } from '../container-commands';

export const toggleCommands = containerTurnIntoCommands('Toggle');
